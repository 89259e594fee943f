import { FALLBACK, indexOfSegment, isIndexSegment, scanJsonPath } from "./jsonScan";
import type { ComparisonNode, ConditionNode, FunctionNode, KafkaMessage, LogicalNode } from "./types";

// A field value found by a path: JSON data, or undefined when missing.
export type FieldValue = unknown;

const MESSAGE_FIELDS: ReadonlySet<string> = new Set(["key", "value", "partition", "offset", "timestamp", "topic"]);

const hasOwn = (o: object, k: string) => Object.prototype.hasOwnProperty.call(o, k);

/** The text form of a field value; undefined when it is missing. */
export function textForm(v: FieldValue): string | undefined {
  switch (typeof v) {
    case "string":
      return v;
    case "number":
    case "boolean":
      return String(v);
    case "undefined":
      return undefined;
    case "object":
      if (v === null) return "null";
      if (Array.isArray(v)) return listText(v);
      return "[object Object]";
    default:
      return undefined;
  }
}

function listText(list: unknown[]): string {
  let out = "";
  for (let i = 0; i < list.length; i++) {
    if (i > 0) out += ",";
    const e = list[i];
    if (e !== null && e !== undefined) out += textForm(e) ?? "";
  }
  return out;
}

const DECIMAL = /^[+-]?(?:\d+(?:\.\d*)?|\.\d+)(?:[eE][+-]?\d+)?$/;

/** The number form of a field value; undefined when it has none. */
export function numberForm(v: FieldValue): number | undefined {
  if (typeof v === "number") return v;
  if (typeof v === "string") {
    const t = v.trim();
    if (t === "") return 0;
    return DECIMAL.test(t) ? Number(t) : undefined;
  }
  if (typeof v === "boolean") return v ? 1 : 0;
  if (v === null) return 0;
  return undefined;
}

// The last JSON text parsed and its result: alerts and filters test several
// conditions on one message in a row, and each message is parsed once.
const PARSE_FAILED: unique symbol = Symbol("parse failed");
let lastText: string | undefined;
let lastParsed: unknown = PARSE_FAILED;

function parseJson(text: string): unknown {
  if (text === lastText) return lastParsed;
  let parsed: unknown;
  try {
    parsed = JSON.parse(text);
  } catch {
    parsed = PARSE_FAILED;
  }
  lastText = text;
  lastParsed = parsed;
  return parsed;
}

/** Whether a JSON text can hold members at all: its first character opens an object or a list. */
function opensContainer(text: string): boolean {
  for (let i = 0; i < text.length; i++) {
    const c = text.charCodeAt(i);
    if (c === 32 || c === 10 || c === 13 || c === 9) continue;
    return c === 123 || c === 91;
  }
  return false;
}

// The last text read by scanning. Scanning one path is cheaper than parsing the
// whole text, but when a text is asked for a second path (an alert list, several
// conditions) one parse serves all the paths that follow.
let lastScanned: string | undefined;

/** The value `path` names from its second segment on inside a JSON text. */
function walkJsonText(text: string, path: readonly string[], checkedJson: boolean): FieldValue {
  // A document that is no object or list has no members: nothing to parse.
  if (!opensContainer(text)) return undefined;
  if (checkedJson && text !== lastScanned && text !== lastText) {
    lastScanned = text;
    const found = scanJsonPath(text, path, 1);
    if (found !== FALLBACK) return found;
  }
  const parsed = parseJson(text);
  return parsed === PARSE_FAILED ? undefined : walkPath(parsed, path.slice(1));
}

// While a filter's value is typed, its path stays the same and every keystroke
// tests the whole buffer again: the field each message holds at a path is kept,
// for the few paths used last, as long as the message and its text live.
const FIELD_CACHE_PATHS = 8;
const fieldCaches = new Map<string, WeakMap<KafkaMessage, { text: string; value: FieldValue }>>();

function valueFieldCache(path: readonly string[]) {
  const key = path.join("\u0000");
  let cache = fieldCaches.get(key);
  if (cache === undefined) {
    if (fieldCaches.size >= FIELD_CACHE_PATHS) fieldCaches.delete(fieldCaches.keys().next().value!);
    cache = new WeakMap();
    fieldCaches.set(key, cache);
  }
  return cache;
}

/** The value a path names in a message; undefined when missing. */
export function getFieldValue(message: KafkaMessage, path: readonly string[]): FieldValue {
  if (!Array.isArray(path) || path.length === 0) return undefined;
  const first = path[0];
  if (typeof first !== "string") return undefined;
  const name = first.toLowerCase();
  if (path.length === 1) {
    if (!MESSAGE_FIELDS.has(name)) return undefined;
    const v = (message as unknown as Record<string, unknown>)[name];
    return v === null ? undefined : v;
  }
  for (let k = 1; k < path.length; k++) if (typeof path[k] !== "string") return undefined;
  if (name === "value") {
    const text = message.value;
    if (typeof text !== "string") return undefined;
    const cache = valueFieldCache(path);
    const hit = cache.get(message);
    if (hit !== undefined && hit.text === text) return hit.value;
    // The backend marks a value "json" only after reading the whole text as JSON.
    const checked = message.valueFormat === "json" && message.valueTruncated !== true;
    const value = walkJsonText(text, path, checked);
    cache.set(message, { text, value });
    return value;
  }
  if (name === "key") {
    const key = message.key;
    if (typeof key !== "string" || key === "") return undefined;
    return walkJsonText(key, path, false);
  }
  return undefined;
}

/** Follows path segments through a parsed JSON value; undefined when missing. */
export function walkPath(value: unknown, path: readonly string[]): FieldValue {
  let current = value;
  for (const segment of path) {
    if (current === null || current === undefined) return undefined;
    if (typeof segment !== "string") return undefined;
    if (Array.isArray(current)) {
      const index = indexOfSegment(segment, true);
      if (index === undefined || index >= current.length) return undefined;
      current = current[index];
    } else if (typeof current === "object" && !isIndexSegment(segment)) {
      if (!hasOwn(current, segment)) return undefined;
      current = (current as Record<string, unknown>)[segment];
    } else {
      return undefined;
    }
  }
  return current;
}

function sameValue(f: FieldValue, v: unknown): boolean {
  return (typeof f === "string" || typeof f === "number" || typeof f === "boolean") && typeof f === typeof v && f === v;
}

function isNodeValue(v: unknown): v is string | number | boolean {
  return typeof v === "string" || typeof v === "number" || typeof v === "boolean";
}

function isFieldPath(f: unknown): f is string[] {
  return Array.isArray(f);
}

export function evaluateComparison(message: KafkaMessage, node: ComparisonNode): boolean {
  const v: unknown = node.value;
  if (!isNodeValue(v) || !isFieldPath(node.field)) return false;
  const f = getFieldValue(message, node.field);
  switch (node.operator) {
    case "=":
      return equals(f, v);
    case "!=":
      return f === undefined || !equals(f, v);
    case ">":
    case "<":
    case ">=":
    case "<=": {
      const a = numberForm(f);
      const b = numberForm(v);
      if (a === undefined || b === undefined) return false;
      if (node.operator === ">") return a > b;
      if (node.operator === "<") return a < b;
      if (node.operator === ">=") return a >= b;
      return a <= b;
    }
    default:
      return false;
  }
}

function equals(f: FieldValue, v: string | number | boolean): boolean {
  if (sameValue(f, v)) return true;
  const t = textForm(f);
  return t !== undefined && t === textForm(v);
}

export function evaluateLogical(message: KafkaMessage, node: LogicalNode): boolean {
  // A stored node without its operand is malformed, and NOT must not turn that into true.
  if (node.left === null || typeof node.left !== "object") return false;
  switch (node.operator) {
    case "AND":
      return evaluate(message, node.left) && (node.right === undefined || evaluate(message, node.right));
    case "OR":
      return evaluate(message, node.left) || (node.right !== undefined && evaluate(message, node.right));
    case "NOT":
      return !evaluate(message, node.left);
    default:
      return false;
  }
}

export function evaluateFunction(message: KafkaMessage, node: FunctionNode): boolean {
  const argument: unknown = node.argument;
  if (typeof argument !== "string" || !isFieldPath(node.field)) return false;
  const f = getFieldValue(message, node.field);
  const t = (f === null ? "" : textForm(f) ?? "").toLowerCase();
  const a = argument.toLowerCase();
  switch (node.name) {
    case "CONTAINS":
      return t.includes(a);
    case "STARTS_WITH":
      return t.startsWith(a);
    case "ENDS_WITH":
      return t.endsWith(a);
    default:
      return false;
  }
}

function evaluate(message: KafkaMessage, node: ConditionNode): boolean {
  if (node === null || typeof node !== "object") return false;
  switch (node.type) {
    case "comparison":
      return evaluateComparison(message, node);
    case "logical":
      return evaluateLogical(message, node);
    case "function":
      return evaluateFunction(message, node);
    default:
      return false;
  }
}

/** Whether a message satisfies a condition. Never throws: a malformed stored node gives false. */
export function evaluateCondition(message: KafkaMessage, node: ConditionNode): boolean {
  try {
    return evaluate(message, node);
  } catch {
    return false;
  }
}
