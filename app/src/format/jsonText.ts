// Reformatting JSON text token by token. Kafka values routinely carry 64-bit
// ids and numbers written on purpose ("1.50", "1e3"); a round trip through
// JSON.parse would change them, so the text is re-laid out, never re-read.

function isWs(c: number) {
  return c === 32 || c === 10 || c === 13 || c === 9;
}

/** Index after the string token that opens at `i`. */
function stringEnd(s: string, i: number): number {
  let j = i + 1;
  for (;;) {
    const c = s.charCodeAt(j);
    if (c === 34) return j + 1;
    j += c === 92 ? 2 : 1;
  }
}

export function isValidJson(text: string): boolean {
  try {
    JSON.parse(text);
    return true;
  } catch {
    return false;
  }
}

function layout(s: string, indent: number): string {
  const out: string[] = [];
  const pad = (depth: number) => (indent > 0 ? "\n" + " ".repeat(depth * indent) : "");
  let depth = 0;
  let i = 0;
  while (i < s.length) {
    const c = s.charCodeAt(i);
    if (isWs(c)) {
      i++;
    } else if (c === 34) {
      const end = stringEnd(s, i);
      out.push(s.slice(i, end));
      i = end;
    } else if (c === 123 || c === 91) {
      // Empty containers stay on one line.
      let j = i + 1;
      while (isWs(s.charCodeAt(j))) j++;
      const close = c === 123 ? 125 : 93;
      if (s.charCodeAt(j) === close) {
        out.push(String.fromCharCode(c, close));
        i = j + 1;
      } else {
        depth++;
        out.push(String.fromCharCode(c) + pad(depth));
        i++;
      }
    } else if (c === 125 || c === 93) {
      depth--;
      out.push(pad(depth) + s[i]);
      i++;
    } else if (c === 44) {
      out.push("," + pad(depth));
      i++;
    } else if (c === 58) {
      out.push(indent > 0 ? ": " : ":");
      i++;
    } else {
      // A number or literal: copied as written.
      let j = i + 1;
      while (j < s.length && !isWs(s.charCodeAt(j)) && ",:]}".indexOf(s[j]) < 0) j++;
      out.push(s.slice(i, j));
      i = j;
    }
  }
  return out.join("");
}

/** The text indented by `indent` spaces per level, or null when it is not JSON. */
export function prettyJsonText(text: string, indent = 2): string | null {
  return isValidJson(text) ? layout(text, indent) : null;
}

// Strings are matched whole so that only white space between tokens is dropped.
const STRING_OR_SPACE = /"(?:[^"\\]|\\.)*"|[ \t\n\r]+/g;
const SPACE = /[ \t\n\r]/;

/** The text without insignificant white space, or null when it is not JSON. */
export function compactJsonText(text: string): string | null {
  if (!isValidJson(text)) return null;
  // Exports compact every value; most are compact already or nearly so.
  if (!SPACE.test(text)) return text;
  return text.replace(STRING_OR_SPACE, (m) => (m.charCodeAt(0) === 34 ? m : ""));
}

function skipWs(s: string, i: number): number {
  while (isWs(s.charCodeAt(i))) i++;
  return i;
}

/** Index after the (valid) JSON value that starts at `i`. */
function valueEnd(s: string, i: number): number {
  const c = s.charCodeAt(i);
  if (c === 34) return stringEnd(s, i);
  if (c === 123 || c === 91) {
    let depth = 0;
    for (;;) {
      const ch = s.charCodeAt(i);
      if (ch === 34) {
        i = stringEnd(s, i);
        continue;
      }
      if (ch === 123 || ch === 91) depth++;
      else if ((ch === 125 || ch === 93) && --depth === 0) return i + 1;
      i++;
    }
  }
  let j = i + 1;
  while (j < s.length && !isWs(s.charCodeAt(j)) && ",:]}".indexOf(s[j]) < 0) j++;
  return j;
}

/** Start of the last member `name` of the object at `i` (a JSON reader keeps the last), or -1. */
function memberStart(s: string, i: number, name: string): number {
  let found = -1;
  i = skipWs(s, i + 1);
  while (s.charCodeAt(i) === 34) {
    const end = stringEnd(s, i);
    const start = skipWs(s, skipWs(s, end) + 1);
    if (JSON.parse(s.slice(i, end)) === name) found = start;
    i = skipWs(s, valueEnd(s, start));
    if (s.charCodeAt(i) === 44) i = skipWs(s, i + 1);
  }
  return found;
}

function elementStart(s: string, i: number, index: number): number {
  i = skipWs(s, i + 1);
  for (let k = 0; s.charCodeAt(i) !== 93; k++) {
    if (k === index) return i;
    i = skipWs(s, valueEnd(s, i));
    if (s.charCodeAt(i) === 44) i = skipWs(s, i + 1);
  }
  return -1;
}

/**
 * The JSON text, as written, of the value that `path` leads to: a number steps
 * into a list, a name into an object. Null when the text is not JSON, or a step
 * finds no such element or member or meets anything else (null included).
 */
export function jsonValueTextAt(text: string, path: readonly (string | number)[]): string | null {
  if (!isValidJson(text)) return null;
  let i = skipWs(text, 0);
  for (const step of path) {
    const c = text.charCodeAt(i);
    if (typeof step === "number") i = c === 91 ? elementStart(text, i, step) : -1;
    else i = c === 123 ? memberStart(text, i, step) : -1;
    if (i < 0) return null;
  }
  return text.slice(i, valueEnd(text, i));
}
