import { describe, expect, it } from "vitest";
import { walkPath } from "./evaluator";
import { FALLBACK, scanJsonPath } from "./jsonScan";

// A small seeded generator, so that a failure can be replayed.
function rng(seed: number) {
  return () => {
    seed = (seed * 1664525 + 1013904223) >>> 0;
    return seed / 2 ** 32;
  };
}

/** Equal JSON values: the same kinds, numbers by Object.is, members in any order. */
function sameJson(a: unknown, b: unknown): boolean {
  if (typeof a !== "object" || typeof b !== "object" || a === null || b === null) return Object.is(a, b);
  if (Array.isArray(a) !== Array.isArray(b)) return false;
  const x = a as Record<string, unknown>;
  const y = b as Record<string, unknown>;
  const keys = Object.keys(x);
  return keys.length === Object.keys(y).length && keys.every((k) => Object.hasOwn(y, k) && sameJson(x[k], y[k]));
}

const KEYS = ["a", "b", "id", "0", "1", "[0]", "__proto__", "constructor", "x y", 'q"t', "b\\s", "é"];
// Keys and strings JSON writes without a backslash.
const PLAIN_KEYS = ["a", "b", "id", "0", "1", "[0]", "__proto__", "x y", "é"];
const PLAIN_STRINGS = ["plain", "", "{[,:]}", "é😀", "a", "b", "id"];

/** Writes JSON by hand: duplicate members, escaped keys and odd white space included. */
function genText(r: () => number, depth: number, plain = false): string {
  const ws = () => [" ", "", "\n", "\t", "\r\n  "][Math.floor(r() * 5)];
  const pick = <T,>(xs: T[]) => xs[Math.floor(r() * xs.length)];
  const kind = depth > 3 ? Math.floor(r() * 4) : Math.floor(r() * 6);
  switch (kind) {
    case 0:
      return pick(["0", "-1.5", "1e3", "2E-2", "12345678901234567890", "0.1"]);
    case 1:
      return pick(["true", "false", "null"]);
    case 2:
    case 3: {
      const s = plain ? pick(PLAIN_STRINGS) : pick(["plain", "", 'with "quotes"', "back\\slash\\", "tab\t", "{[,:]}", "é😀", "\\u", "a"]);
      return JSON.stringify(s);
    }
    case 4: {
      const n = Math.floor(r() * 4);
      const items = Array.from({ length: n }, () => ws() + genText(r, depth + 1, plain) + ws());
      return "[" + items.join(",") + "]";
    }
    default: {
      const n = Math.floor(r() * 5);
      const members = Array.from({ length: n }, () => {
        const key = pick(plain ? PLAIN_KEYS : KEYS);
        // Sometimes spell a key with escapes, which a reader must decode.
        const written =
          !plain && r() < 0.2 ? '"' + [...key].map((c) => "\\u" + c.charCodeAt(0).toString(16).padStart(4, "0")).join("") + '"' : JSON.stringify(key);
        return ws() + written + ws() + ":" + ws() + genText(r, depth + 1, plain) + ws();
      });
      return "{" + members.join(",") + "}";
    }
  }
}

function genPath(r: () => number): string[] {
  const n = 1 + Math.floor(r() * 3);
  return Array.from({ length: n }, () => {
    const x = r();
    if (x < 0.15) return `[${Math.floor(r() * 3)}]`;
    if (x < 0.25) return String(Math.floor(r() * 3));
    return KEYS[Math.floor(r() * KEYS.length)];
  });
}

describe("scanJsonPath", () => {
  // Thousands of cases, compared strictly and reported together: one matcher
  // call per case would cost most of the time, which a loaded machine multiplies.
  it("finds what a full parse and walk finds, on thousands of generated documents", () => {
    const r = rng(20240501);
    let compared = 0;
    const wrong: unknown[] = [];
    for (let i = 0; i < 5000; i++) {
      const text = " " + genText(r, 0) + "\n";
      const parsed = JSON.parse(text);
      for (let k = 0; k < 4; k++) {
        const path = genPath(r);
        const scanned = scanJsonPath(text, path);
        if (scanned === FALLBACK) continue;
        compared++;
        const walked = walkPath(parsed, path);
        if (!sameJson(scanned, walked)) wrong.push({ text, path, scanned, walked });
      }
    }
    expect(wrong.slice(0, 5)).toEqual([]);
    // The fast path must carry most cases, or it buys nothing.
    expect(compared).toBeGreaterThan(15000);
  });

  it("finds what a full parse finds in texts without escapes, with path objects reused across texts", () => {
    // Texts without a backslash take the first member of each name and look for
    // repeats afterwards; reusing one path object lets it change strategy midway.
    const r = rng(7);
    const paths = Array.from({ length: 40 }, () => genPath(r).map((seg) => (PLAIN_KEYS.includes(seg) || /^\[?\d\]?$/.test(seg) ? seg : "a")));
    let compared = 0;
    const wrong: unknown[] = [];
    for (let i = 0; i < 6000; i++) {
      const text = genText(r, 0, true);
      if (text.includes("\\")) wrong.push({ text, escaped: true });
      const parsed = JSON.parse(text);
      for (const path of [paths[i % paths.length], paths[(i * 7) % paths.length]]) {
        const scanned = scanJsonPath(text, path);
        if (scanned === FALLBACK) continue;
        compared++;
        const walked = walkPath(parsed, path);
        if (!sameJson(scanned, walked)) wrong.push({ text, path, scanned, walked });
      }
    }
    expect(wrong.slice(0, 5)).toEqual([]);
    expect(compared).toBeGreaterThan(10000);
  });

  it.each([
    // Repeated members at any level: the last one counts.
    ['{"a":{"b":1},"a":{"c":2}}', ["a", "b"], undefined],
    ['{"a":{"b":1},"a":{"b":3}}', ["a", "b"], 3],
    ['{"a":{"b":1,"b":4}}', ["a", "b"], 4],
    ['{"a":{"x":1},"a":{"b":2}}', ["a", "b"], 2],
    ['{"a":1,"a":{"b":2}}', ["a", "b"], 2],
    ['{"a":[{"b":1}],"a":[{"b":5}]}', ["a", "0", "b"], 5],
    ['{"a":1,"b":{"a":3},"a":2}', ["a"], 2],
    ['{"a":{"b":[10,{"c":"x"}]}}', ["a", "b", "1", "c"], "x"],
    ['{"a":{"b":[10,{"c":"x"}]}}', ["a", "b", "[0]"], 10],
    ['{"a":"x\\"y"}', ["a"], 'x"y'],
    ['{"a":[1,2]}', ["a"], [1, 2]],
    ['{"a":null}', ["a"], null],
    ['{"a":null}', ["a", "b"], undefined],
    ['{"a":"s"}', ["a", "b"], undefined],
    ["[]", ["[0]"], undefined],
    ["{}", ["a"], undefined],
    ['{"a":1}', ["[0]"], undefined],
  ])("%s at %j", (text, path, expected) => {
    expect(scanJsonPath(text, path)).toEqual(expected);
  });
});
