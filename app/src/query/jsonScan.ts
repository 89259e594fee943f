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

/**
 * `i` is at "{": the start of the value of member `name` (the last one, as a
 * JSON reader keeps it), -2 when the object has no such member, -1 to fall back.
 * `lastBackslash` is the position of the text's last backslash (-1 for none).
 */
function findMember(s: string, i: number, name: string, lastBackslash: number): number {
  // Any member of that name is written either with escapes or with the name's
  // characters as they stand. The bare name is looked for rather than the quoted
  // one: searching for a pattern that begins or ends with a quote is slow in JSON
  // text, where quotes are everywhere.
  const needle = PLAIN_NAME.test(name) ? name : JSON.stringify(name).slice(1, -1);
  if (lastBackslash < i && s.indexOf(needle, i) < 0) return -2;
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

/**
 * The value at `path` inside the JSON document `s` (undefined when missing),
 * or FALLBACK when the text should be parsed in full instead.
 */
export function scanJsonPath(s: string, path: readonly string[]): ScanResult {
  // Searching forward is much faster than backward, and most texts have no backslash.
  const lastBackslash = s.indexOf("\\") < 0 ? -1 : s.lastIndexOf("\\");
  let i = skipWs(s, 0);
  for (const segment of path) {
    const c = s.charCodeAt(i);
    let next: number;
    if (isIndexSegment(segment)) {
      if (c !== LBRACKET) return undefined;
      const index = indexOfSegment(segment, true);
      if (index === undefined) return undefined;
      next = findElement(s, i, index);
    } else if (c === LBRACE) {
      next = findMember(s, i, segment, lastBackslash);
    } else if (c === LBRACKET) {
      const index = indexOfSegment(segment, true);
      if (index === undefined) return undefined;
      next = findElement(s, i, index);
    } else {
      // A scalar or null has no members.
      return undefined;
    }
    if (next === -2) return undefined;
    if (next < 0) return FALLBACK;
    i = next;
  }
  return materialize(s, i);
}

function materialize(s: string, i: number): ScanResult {
  const end = skipValue(s, i);
  if (end < 0) return FALLBACK;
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
