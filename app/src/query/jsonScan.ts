// Reading one member path out of a JSON text without building the whole document.
//
// Filters and alerts test a few members of every consumed message; parsing each
// value completely costs several times more than the rest of the filter pass. The
// scanner walks the raw text along the path, skipping other members, and builds
// only the value it lands on. It relies on the text being a valid JSON document
// (the caller only hands it values that the backend has already checked), and it
// answers FALLBACK whenever it meets something it does not expect, so that the
// caller parses the text the ordinary way.

export const FALLBACK: unique symbol = Symbol("fallback");
export type ScanResult = unknown | typeof FALLBACK;

const QUOTE = 34;
const BACKSLASH = 92;
const COMMA = 44;
const COLON = 58;
const LBRACE = 123;
const RBRACE = 125;
const LBRACKET = 91;
const RBRACKET = 93;

// Names that JSON writes without escapes.
const PLAIN_NAME = /^[^"\\\u0000-\u001f\ud800-\udfff]*$/;

function skipWs(s: string, i: number): number {
  for (;;) {
    const c = s.charCodeAt(i);
    if (c === 32 || c === 10 || c === 13 || c === 9) i++;
    else return i;
  }
}

/** `i` is at an opening quote; returns the index after the closing quote, or -1. */
function skipString(s: string, i: number): number {
  for (;;) {
    const j = s.indexOf('"', i + 1);
    if (j < 0) return -1;
    let k = j - 1;
    let backslashes = 0;
    while (s.charCodeAt(k) === BACKSLASH) {
      backslashes++;
      k--;
    }
    if ((backslashes & 1) === 0) return j + 1;
    i = j;
  }
}

/** Returns the index just after the value starting at `i`, or -1. */
function skipValue(s: string, i: number): number {
  const c = s.charCodeAt(i);
  if (c === QUOTE) return skipString(s, i);
  if (c === LBRACE || c === LBRACKET) {
    let depth = 0;
    const n = s.length;
    while (i < n) {
      const ch = s.charCodeAt(i);
      if (ch === QUOTE) {
        i = skipString(s, i);
        if (i < 0) return -1;
        continue;
      }
      if (ch === LBRACE || ch === LBRACKET) depth++;
      else if (ch === RBRACE || ch === RBRACKET) {
        if (--depth === 0) return i + 1;
      }
      i++;
    }
    return -1;
  }
  const start = i;
  const n = s.length;
  while (i < n) {
    const ch = s.charCodeAt(i);
    if (ch === COMMA || ch === RBRACE || ch === RBRACKET || ch === 32 || ch === 10 || ch === 13 || ch === 9) break;
    i++;
  }
  return i > start ? i : -1;
}

/** After a member or element: the index after a comma (> 0), -2 at the closing bracket, -1 on anything else. */
function afterItem(s: string, i: number, close: number): number {
  i = skipWs(s, i);
  const c = s.charCodeAt(i);
  if (c === COMMA) return skipWs(s, i + 1);
  if (c === close) return -2;
  return -1;
}

function bracketBefore(s: string, bracket: string, i: number, p: number): boolean {
  const b = s.indexOf(bracket, i + 1);
  return b >= 0 && b < p;
}

/**
 * In a text without backslashes, where every quote delimits a string: when the
 * name's first appearance after the "{" at `i` is at `p`, written as a whole
 * string, and no bracket comes between, it is the first member of that name.
 * Returns where its value starts, or -1 when that cannot be told this way.
 */
function directMember(s: string, i: number, p: number, length: number): number {
  if (s.charCodeAt(p - 1) !== QUOTE || s.charCodeAt(p + length) !== QUOTE) return -1;
  if (bracketBefore(s, "{", i, p) || bracketBefore(s, "[", i, p) || bracketBefore(s, "}", i, p) || bracketBefore(s, "]", i, p)) return -1;
  const colon = skipWs(s, p + length + 1);
  if (s.charCodeAt(colon) !== COLON) return -1;
  return skipWs(s, colon + 1);
}

/**
 * `i` is at "{": the start of the value of member `name` (the last one, as a
 * JSON reader keeps it, or with `firstOnly` the first one), -2 when the object
 * has no such member, -1 to fall back.
 * `lastBackslash` is the position of the text's last backslash (-1 for none).
 */
function findMember(s: string, i: number, name: string, lastBackslash: number, firstOnly: boolean): number {
  // Any member of that name is written either with escapes or with the name's
  // characters as they stand. The bare name is looked for rather than the quoted
  // one: searching for a pattern that begins or ends with a quote is slow in JSON
  // text, where quotes are everywhere.
  const plain = PLAIN_NAME.test(name);
  const needle = plain ? name : JSON.stringify(name).slice(1, -1);
  if (lastBackslash < i) {
    const p = s.indexOf(needle, i);
    if (p < 0) return -2;
    if (firstOnly && plain && lastBackslash < 0) {
      const value = directMember(s, i, p, name.length);
      if (value >= 0) return value;
    }
  }
  i = skipWs(s, i + 1);
  if (s.charCodeAt(i) === RBRACE) return -2;
  let found = -2;
  for (;;) {
    if (s.charCodeAt(i) !== QUOTE) return -1;
    const keyEnd = skipString(s, i);
    if (keyEnd < 0) return -1;
    let matches: boolean;
    let escaped = false;
    if (lastBackslash > i) {
      const b = s.indexOf("\\", i + 1);
      escaped = b >= 0 && b < keyEnd - 1;
    }
    if (escaped) {
      try {
        matches = JSON.parse(s.slice(i, keyEnd)) === name;
      } catch {
        return -1;
      }
    } else {
      matches = keyEnd - i - 2 === name.length && s.startsWith(name, i + 1);
    }
    i = skipWs(s, keyEnd);
    if (s.charCodeAt(i) !== COLON) return -1;
    i = skipWs(s, i + 1);
    if (matches) {
      // The caller proves afterwards that no later member has this name.
      if (firstOnly) return i;
      found = i;
      // No later spelling of this key anywhere in the text: this member is the last.
      if (lastBackslash < keyEnd && s.indexOf(needle, keyEnd) < 0) return found;
    }
    const end = skipValue(s, i);
    if (end < 0) return -1;
    i = afterItem(s, end, RBRACE);
    if (i === -2) return found;
    if (i < 0) return -1;
  }
}

/** `i` is at "[": the start of element `index`, -2 when out of range, -1 to fall back. */
function findElement(s: string, i: number, index: number): number {
  i = skipWs(s, i + 1);
  if (s.charCodeAt(i) === RBRACKET) return -2;
  for (let k = 0; ; k++) {
    if (k === index) return i;
    const end = skipValue(s, i);
    if (end < 0) return -1;
    i = afterItem(s, end, RBRACKET);
    if (i === -2) return -2;
    if (i < 0) return -1;
  }
}

const INDEX_SEGMENT = /^\[(.*)\]$/;
const DIGITS = /^\d+$/;
const CANONICAL_INDEX = /^(?:0|[1-9]\d*)$/;

/** The list index a path segment names, given what it is applied to; undefined when none. */
export function indexOfSegment(segment: string, onList: boolean): number | undefined {
  const m = INDEX_SEGMENT.exec(segment);
  if (m) return DIGITS.test(m[1]) ? Number(m[1]) : undefined;
  if (onList && CANONICAL_INDEX.test(segment)) return Number(segment);
  return undefined;
}

export function isIndexSegment(segment: string): boolean {
  return segment.charCodeAt(0) === LBRACKET && segment.charCodeAt(segment.length - 1) === RBRACKET && segment.length >= 2;
}

// How a path is looked up. A JSON reader keeps the last of repeated members, so
// each member found must be shown to be the last of its name. Checking that at
// every level searches the rest of the text once per level. Instead, the first
// member of each name is taken and one search after the value found looks for
// any of the path's names: a repeated member of any level can only come after
// it. Where the names do recur (a list of objects with the same members), that
// search hits every time and the path is walked again with the check at each
// level, so a path whose names keep showing up goes back to the per-level check.
interface PathPlan {
  from: number;
  // The distinct member names among the first L segments, for each L.
  namesUpTo: string[][];
  patterns: (RegExp | undefined)[];
  tries: number;
  hits: number;
  skipped: number;
}

const plans = new WeakMap<readonly string[], PathPlan | null>();
const PROBE = 32;
const REPROBE_AFTER = 4096;

function planFor(path: readonly string[], from: number): PathPlan | null {
  let plan = plans.get(path);
  if (plan !== undefined && (plan === null || plan.from === from)) return plan;
  plan = { from, namesUpTo: [[]], patterns: [], tries: 0, hits: 0, skipped: 0 };
  const names: string[] = [];
  for (let k = from; k < path.length; k++) {
    const segment = path[k];
    if (typeof segment !== "string") {
      plan = null;
      break;
    }
    if (!isIndexSegment(segment) && !names.includes(segment)) {
      // Names that need escapes in JSON take the per-level check.
      if (!PLAIN_NAME.test(segment)) {
        plan = null;
        break;
      }
      names.push(segment);
    }
    plan.namesUpTo.push([...names]);
  }
  plans.set(path, plan);
  return plan;
}

/** Whether any member name of the first `level` segments appears at or after `pos`. */
function laterName(plan: PathPlan, level: number, s: string, pos: number): boolean {
  const names = plan.namesUpTo[level];
  if (names.length === 0) return false;
  // The bare name may be found where no member is; that only costs the slow path.
  if (names.length === 1) return s.indexOf(names[0], pos) >= 0;
  let re = plan.patterns[level];
  if (re === undefined) {
    re = new RegExp(`"(?:${names.map((n) => n.replace(/[.*+?^${}()|[\]\\]/g, "\\$&")).join("|")})"`, "g");
    plan.patterns[level] = re;
  }
  re.lastIndex = pos;
  return re.test(s);
}

/**
 * The value at `path` (from segment `from` on) inside the JSON document `s`
 * (undefined when missing), or FALLBACK when the text should be parsed in full
 * instead.
 */
export function scanJsonPath(s: string, path: readonly string[], from = 0): ScanResult {
  // Searching forward is much faster than backward, and most texts have no backslash.
  const lastBackslash = s.indexOf("\\") < 0 ? -1 : s.lastIndexOf("\\");
  if (lastBackslash < 0) {
    const plan = planFor(path, from);
    if (plan !== null) {
      if (plan.tries < PROBE || plan.hits * 4 <= plan.tries) {
        plan.tries++;
        const value = walk(s, path, from, lastBackslash, true);
        if (value === FALLBACK) return FALLBACK;
        const level = value === MISSING ? walkLevel : path.length - from;
        if (!laterName(plan, level, s, walkPos)) return value === MISSING ? undefined : value;
        plan.hits++;
      } else if (++plan.skipped >= REPROBE_AFTER) {
        plan.tries = plan.hits = plan.skipped = 0;
      }
    }
  }
  const value = walk(s, path, from, lastBackslash, false);
  return value === MISSING ? undefined : value;
}

const MISSING: unique symbol = Symbol("missing");
// Set by walk: after a value found, the index after it; when nothing was found,
// the start of the value that lacked the segment and the segment's level.
let walkPos = 0;
let walkLevel = 0;

function missingAt(i: number, level: number): typeof MISSING {
  walkPos = i;
  walkLevel = level;
  return MISSING;
}

function walk(s: string, path: readonly string[], from: number, lastBackslash: number, firstOnly: boolean): ScanResult | typeof MISSING {
  let i = skipWs(s, 0);
  for (let k = from; k < path.length; k++) {
    const segment = path[k];
    const c = s.charCodeAt(i);
    let next: number;
    if (isIndexSegment(segment)) {
      if (c !== LBRACKET) return missingAt(i, k - from);
      const index = indexOfSegment(segment, true);
      if (index === undefined) return missingAt(i, k - from);
      next = findElement(s, i, index);
    } else if (c === LBRACE) {
      next = findMember(s, i, segment, lastBackslash, firstOnly);
    } else if (c === LBRACKET) {
      const index = indexOfSegment(segment, true);
      if (index === undefined) return missingAt(i, k - from);
      next = findElement(s, i, index);
    } else {
      // A scalar or null has no members.
      return missingAt(i, k - from);
    }
    if (next === -2) return missingAt(i, k - from);
    if (next < 0) return FALLBACK;
    i = next;
  }
  return materialize(s, i);
}

function materialize(s: string, i: number): ScanResult {
  const end = skipValue(s, i);
  if (end < 0) return FALLBACK;
  walkPos = end;
  const c = s.charCodeAt(i);
  if (c === QUOTE) {
    const inner = s.slice(i + 1, end - 1);
    if (inner.indexOf("\\") < 0) return inner;
  }
  try {
    return JSON.parse(s.slice(i, end));
  } catch {
    return FALLBACK;
  }
}
