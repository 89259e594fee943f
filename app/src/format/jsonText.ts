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

function isValidJson(text: string): boolean {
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
