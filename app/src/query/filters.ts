import { evaluateCondition } from "./evaluator";
import type { ComparisonOperator, ConditionNode, DslFunctionName, KafkaMessage, MessageFilter, TextMatchOperator } from "./types";

// Each regular expression is compiled once; an invalid one is remembered as null.
// Typing a pattern produces one entry per keystroke, so the cache is bounded.
const REGEX_CACHE_LIMIT = 500;
const regexCache = new Map<string, RegExp | null>();

function compiledRegex(pattern: string): RegExp | null {
  let re = regexCache.get(pattern);
  if (re !== undefined) return re;
  try {
    re = new RegExp(pattern, "i");
  } catch {
    re = null;
  }
  if (regexCache.size >= REGEX_CACHE_LIMIT) regexCache.clear();
  regexCache.set(pattern, re);
  return re;
}

/** Compares a text with a pattern without regard to case. */
export function matchText(text: string, pattern: string, operator?: TextMatchOperator): boolean {
  switch (operator) {
    case "equals":
      return text.toLowerCase() === pattern.toLowerCase();
    case "startsWith":
      return text.toLowerCase().startsWith(pattern.toLowerCase());
    case "endsWith":
      return text.toLowerCase().endsWith(pattern.toLowerCase());
    case "regex": {
      const re = compiledRegex(pattern);
      return re !== null && re.test(text);
    }
    default:
      return containsIgnoringCase(text, pattern);
  }
}

// Lower-casing every message text costs more than the rest of a text filter pass.
// For an ASCII pattern a case-insensitive expression gives the same answer
// without copying the text: it matches only ASCII characters equal to the
// pattern's up to ASCII case, so its match is a match of the lower-cased texts.
// When it finds nothing, lower-casing can still produce the pattern only through
// the two characters outside ASCII whose lower case holds ASCII letters: U+0130
// (to "i" and a combining dot) and the Kelvin sign U+212A (to "k").
const NON_ASCII = /[^\x00-\x7f]/;
const CONTAINS_CACHE_LIMIT = 500;
const containsCache = new Map<string, RegExp | null>();

function containsIgnoringCase(text: string, pattern: string): boolean {
  let re = containsCache.get(pattern);
  if (re === undefined) {
    re = NON_ASCII.test(pattern) ? null : new RegExp(pattern.replace(/[\\^$.*+?()[\]{}|/-]/g, "\\$&"), "i");
    if (containsCache.size >= CONTAINS_CACHE_LIMIT) containsCache.clear();
    containsCache.set(pattern, re);
  }
  if (re !== null) {
    if (re.test(text)) return true;
    if (text.indexOf("\u0130") < 0 && text.indexOf("\u212a") < 0) return false;
  }
  return text.toLowerCase().includes(pattern.toLowerCase());
}

const PATH = "[A-Za-z0-9_.\\[\\]]+";
const FUNCTION_FORM = new RegExp(`^(${PATH})\\s+(CONTAINS|STARTS_WITH|ENDS_WITH)\\s+['"]([\\s\\S]*)['"]\\s*$`, "i");
const COMPARISON_FORM = new RegExp(`^(${PATH})\\s*(!=|>=|<=|=|>|<)\\s*([\\s\\S]+)$`);
const DECIMAL = /^[+-]?(?:\d+(?:\.\d*)?|\.\d+)(?:[eE][+-]?\d+)?$/;
const isQuote = (c: string) => c === "'" || c === '"';

function conditionFromText(text: string): ConditionNode | undefined {
  const trimmed = text.trim();
  const fn = FUNCTION_FORM.exec(trimmed);
  if (fn) {
    return {
      type: "function",
      name: fn[2].toUpperCase() as DslFunctionName,
      field: fn[1].split("."),
      argument: fn[3],
    };
  }
  const cmp = COMPARISON_FORM.exec(trimmed);
  if (!cmp) return undefined;
  const rest = cmp[3].trim();
  let value: string | number | boolean;
  if (rest.length >= 2 && isQuote(rest[0]) && isQuote(rest[rest.length - 1])) value = rest.slice(1, -1);
  else if (rest === "true" || rest === "false") value = rest === "true";
  else if (DECIMAL.test(rest)) value = Number(rest);
  else value = rest;
  return { type: "comparison", field: cmp[1].split("."), operator: cmp[2] as ComparisonOperator, value };
}

/** The condition a JSON path filter's text describes, or undefined when it is none. */
export function parseJsonPathFilter(filter: MessageFilter): ConditionNode | undefined {
  const text = filter.value;
  if (typeof text !== "string" || text === "") return undefined;
  return conditionFromText(text);
}

// The filter pass reads the same filter text for every message.
const CONDITION_CACHE_LIMIT = 500;
const conditionCache = new Map<string, ConditionNode | null>();

function cachedCondition(text: string): ConditionNode | null {
  let node = conditionCache.get(text);
  if (node === undefined) {
    node = conditionFromText(text) ?? null;
    if (conditionCache.size >= CONDITION_CACHE_LIMIT) conditionCache.clear();
    conditionCache.set(text, node);
  }
  return node;
}

const nonEmpty = (v: unknown): v is string => typeof v === "string" && v !== "";

export function matchesFilter(message: KafkaMessage, filter: MessageFilter): boolean {
  if (filter === null || typeof filter !== "object") return true;
  switch (filter.type) {
    case "text": {
      if (!nonEmpty(filter.value)) return true;
      const key = message.key;
      if (nonEmpty(key) && matchText(key, filter.value, filter.operator)) return true;
      return typeof message.value === "string" && matchText(message.value, filter.value, filter.operator);
    }
    case "key": {
      if (!nonEmpty(filter.value)) return true;
      return nonEmpty(message.key) && matchText(message.key, filter.value, filter.operator);
    }
    case "jsonPath": {
      if (!nonEmpty(filter.value)) return true;
      const node = cachedCondition(filter.value);
      return node === null || evaluateCondition(message, node);
    }
    case "partition":
      return typeof filter.partition === "number" && message.partition === filter.partition;
    case "isJson":
      return filter.boolValue === false ? message.valueFormat !== "json" : message.valueFormat === "json";
    case "header": {
      if (!nonEmpty(filter.headerKey)) return true;
      const headers = Array.isArray(message.headers) ? message.headers : [];
      for (const h of headers) {
        if (h === null || typeof h !== "object" || h.key !== filter.headerKey) continue;
        if (!nonEmpty(filter.headerValue)) return true;
        if (typeof h.value === "string" && matchText(h.value, filter.headerValue, filter.operator)) return true;
      }
      return false;
    }
    default:
      return true;
  }
}

/** Whether a message passes every filter of the list, tried in order. */
export function matchesAllFilters(message: KafkaMessage, filters: readonly MessageFilter[]): boolean {
  for (const filter of filters) {
    if (!matchesFilter(message, filter)) return false;
  }
  return true;
}

function newId(prefix: string): string {
  let suffix = "";
  for (let i = 0; i < 5; i++) suffix += Math.floor(Math.random() * 36).toString(36);
  return `${prefix}-${Date.now()}-${suffix}`;
}

export const newFilterId = (): string => newId("filter");
export const newConditionId = (): string => newId("cond");
