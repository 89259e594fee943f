import { describe, expect, it } from "vitest";
import { matchText, matchesAllFilters, matchesFilter, newConditionId, newFilterId, parseJsonPathFilter } from "./filters";
import { makeMessage } from "./testMessages";
import type { FilterType, MessageFilter } from "./types";

const filter = (type: FilterType, fields: Partial<MessageFilter> = {}): MessageFilter => ({
  id: "filter-1-abcde",
  type,
  label: "",
  enabled: true,
  ...fields,
});

describe("matchText", () => {
  it.each([
    ["Error: disk", "ERR", undefined, true],
    ["Error: disk", "ERR", "contains", true],
    ["Error: disk", "", "contains", true],
    ["Order-1", "order-1", "equals", true],
    ["Order-1", "order", "equals", false],
    ["Order-1", "ORD", "startsWith", true],
    ["Order-1", "R-1", "endsWith", true],
    ["Order-1", "x", "endsWith", false],
    ["User-12", "^user-\\d+$", "regex", true],
    ["xx User-12", "^user-\\d+$", "regex", false],
    ["xx User-12", "user-\\d+", "regex", true],
    ["anything", "(", "regex", false],
    ["(", "(", "regex", false],
    ["ǅ", "ǆ", "equals", true],
    // Characters outside ASCII that lower-case into ASCII letters.
    ["\u212Aelvin", "kelvin", "contains", true],
    ["İstanbul", "istanbul", "contains", false],
    ["İstanbul", "i̇stanbul", "contains", true],
    ["xİy", "i", "contains", true],
    ["ÄRGER", "ärger", "contains", true],
    ["a.b(c)*", "B(C)*", "contains", true],
    ["axbc", "a.b", "contains", false],
    ["path\\to", "H\\T", "contains", true],
  ] as const)("%j against %j (%s) is %s", (text, pattern, op, expected) => {
    expect(matchText(text, pattern, op)).toBe(expected);
  });

  it("compiles each pattern once, an invalid one too", () => {
    const Real = globalThis.RegExp;
    const compiled: unknown[] = [];
    globalThis.RegExp = class extends Real {
      constructor(pattern: string | RegExp, flags?: string) {
        compiled.push(pattern);
        super(pattern, flags);
      }
    } as RegExpConstructor;
    try {
      let hits = 0;
      for (let i = 0; i < 50; i++) if (matchText(`line ${i}`, "line \\d{2}$", "regex")) hits++;
      for (let i = 0; i < 50; i++) matchText("x", "[unclosed", "regex");
      expect(hits).toBe(40);
    } finally {
      globalThis.RegExp = Real;
    }
    expect(compiled).toEqual(["line \\d{2}$", "[unclosed"]);
  });

  it("knows every character outside ASCII whose lower case holds ASCII", () => {
    // The fast "contains" relies on this list; a change of Unicode tables would show here.
    const found: number[] = [];
    for (let c = 0x80; c <= 0x10ffff; c++) {
      if (c >= 0xd800 && c <= 0xdfff) continue;
      if (/[\x00-\x7f]/.test(String.fromCodePoint(c).toLowerCase())) found.push(c);
    }
    expect(found).toEqual([0x130, 0x212a]);
  });

  it("gives the same answer on every call with one compiled pattern", () => {
    // A shared expression with state (the g flag) would alternate here.
    const results = Array.from({ length: 4 }, () => matchText("abc abc", "abc", "regex"));
    expect(results).toEqual([true, true, true, true]);
  });
});

describe("matchesFilter by kind", () => {
  const withKey = makeMessage({ key: "Order-1", value: "error: disk full", partition: 2 });
  const noKey = makeMessage({ value: "all good", partition: 0 });
  const json = makeMessage({ value: '{"status":"error","count":150,"items":[{"id":12}],"name":"Alice","ok":true}' });

  it.each<[string, MessageFilter, ReturnType<typeof makeMessage>, boolean]>([
    ["text ERR in value", filter("text", { value: "ERR", operator: "contains" }), withKey, true],
    ["text in key", filter("text", { value: "der-", operator: "contains" }), withKey, true],
    ["text miss", filter("text", { value: "zzz" }), withKey, false],
    ["text empty", filter("text", { value: "" }), noKey, true],
    ["text regex on key", filter("text", { value: "^order-\\d$", operator: "regex" }), withKey, true],
    ["text regex on value", filter("text", { value: "disk\\s+full$", operator: "regex" }), withKey, true],
    ["key equals", filter("key", { value: "order-1", operator: "equals" }), withKey, true],
    ["key without key", filter("key", { value: "a" }), noKey, false],
    ["key empty pattern", filter("key", {}), noKey, true],
    ["key with empty key", filter("key", { value: "a" }), makeMessage({ key: "" }), false],
    ["partition 2", filter("partition", { partition: 2 }), withKey, true],
    ["partition 0", filter("partition", { partition: 0 }), withKey, false],
    ["partition none", filter("partition"), withKey, false],
    ["isJson absent", filter("isJson"), json, true],
    ["isJson true on text", filter("isJson", { boolValue: true }), noKey, false],
    ["isJson false on text", filter("isJson", { boolValue: false }), noKey, true],
    ["isJson false on binary", filter("isJson", { boolValue: false }), makeMessage({ valueFormat: "binary", value: "AAE=" }), true],
    ["isJson false on json", filter("isJson", { boolValue: false }), json, false],
    ["jsonPath text", filter("jsonPath", { value: "value.status = 'error'" }), json, true],
    ["jsonPath number", filter("jsonPath", { value: "value.count > 100" }), json, true],
    ["jsonPath boolean", filter("jsonPath", { value: "value.ok = true" }), json, true],
    ["jsonPath function", filter("jsonPath", { value: "value.name CONTAINS 'AL'" }), json, true],
    ["jsonPath list", filter("jsonPath", { value: "value.items.0.id >= 10" }), json, true],
    ["jsonPath brackets", filter("jsonPath", { value: "value.items[0].id >= 10" }), json, false],
    ["jsonPath no condition", filter("jsonPath", { value: "hello" }), noKey, true],
    ["jsonPath without value.", filter("jsonPath", { value: "status = 'error'" }), json, false],
    ["jsonPath operator ignored", filter("jsonPath", { value: "value.count = 150", operator: "regex" }), json, true],
    ["unknown kind", { ...filter("text"), type: "other" as FilterType, value: "zzz" }, noKey, true],
  ])("%s", (_, f, m, expected) => {
    expect(matchesFilter(m, f)).toBe(expected);
  });

  it("matches headers by exact name, then by value", () => {
    const m = makeMessage({
      headers: [
        { key: "x-id", value: "A-1" },
        { key: "x-id", value: "b-2" },
        { key: "X-Trace", value: "t" },
      ],
    });
    const h = (fields: Partial<MessageFilter>) => matchesFilter(m, filter("header", fields));
    expect(h({ headerKey: "x-id" })).toBe(true);
    expect(h({ headerKey: "X-Id" })).toBe(false);
    expect(h({ headerKey: "x-trace" })).toBe(false);
    expect(h({ headerKey: "" })).toBe(true);
    expect(h({ headerKey: "x-id", headerValue: "B-2", operator: "equals" })).toBe(true);
    expect(h({ headerKey: "x-id", headerValue: "c" })).toBe(false);
    expect(h({ headerKey: "x-id", headerValue: "^a-\\d$", operator: "regex" })).toBe(true);
  });
});

describe("matchesAllFilters", () => {
  const m = makeMessage({ key: "k", value: '{"a":1}', partition: 1 });
  it("passes everything through an empty list and nothing through a partition filter without a number", () => {
    expect(matchesAllFilters(m, [])).toBe(true);
    expect(matchesAllFilters(m, [filter("partition")])).toBe(false);
  });

  it("needs every filter, ignoring the enabled flag", () => {
    const pass = [filter("text", { value: "a" }), filter("partition", { partition: 1, enabled: false })];
    expect(matchesAllFilters(m, pass)).toBe(true);
    expect(matchesAllFilters(m, [...pass, filter("key", { value: "zz" })])).toBe(false);
  });
});

describe("parseJsonPathFilter", () => {
  const p = (value: string | undefined) => parseJsonPathFilter(filter("jsonPath", { value }));
  it.each([
    ["value.status = 'error'", { type: "comparison", field: ["value", "status"], operator: "=", value: "error" }],
    ['value.status="error"', { type: "comparison", field: ["value", "status"], operator: "=", value: "error" }],
    ["value.s = 'mixed\"", { type: "comparison", field: ["value", "s"], operator: "=", value: "mixed" }],
    ["value.count > 100", { type: "comparison", field: ["value", "count"], operator: ">", value: 100 }],
    ["value.count >= -1.5e2", { type: "comparison", field: ["value", "count"], operator: ">=", value: -150 }],
    ["value.hex = 0x10", { type: "comparison", field: ["value", "hex"], operator: "=", value: "0x10" }],
    ["value.ok = true", { type: "comparison", field: ["value", "ok"], operator: "=", value: true }],
    ["value.ok != TRUE", { type: "comparison", field: ["value", "ok"], operator: "!=", value: "TRUE" }],
    ["  value.a <=   two words  ", { type: "comparison", field: ["value", "a"], operator: "<=", value: "two words" }],
    ["value.a < '", { type: "comparison", field: ["value", "a"], operator: "<", value: "'" }],
    ["value.items.0.id >= 10", { type: "comparison", field: ["value", "items", "0", "id"], operator: ">=", value: 10 }],
    ["value.items[0] = 1", { type: "comparison", field: ["value", "items[0]"], operator: "=", value: 1 }],
    ["value.name CONTAINS 'al'", { type: "function", name: "CONTAINS", field: ["value", "name"], argument: "al" }],
    ["value.name starts_with \"it's\"  ", { type: "function", name: "STARTS_WITH", field: ["value", "name"], argument: "it's" }],
    ["key Ends_With ''", { type: "function", name: "ENDS_WITH", field: ["key"], argument: "" }],
  ])("%j", (text, node) => {
    expect(p(text)).toEqual(node);
  });

  it.each([[undefined], [""], ["   "], ["hello"], ["value.a ="], ["value a = 1"], ["value.a CONTAINS al"], ["value.é = 1"]])(
    "%j is no condition",
    (text) => {
      expect(p(text)).toBeUndefined();
    },
  );
});

describe("ids", () => {
  it("have the prefix, the time and five base-36 characters", () => {
    const before = Date.now();
    const f = newFilterId();
    const c = newConditionId();
    const m = /^filter-(\d+)-[0-9a-z]{5}$/.exec(f);
    expect(m).not.toBeNull();
    expect(Number(m![1])).toBeGreaterThanOrEqual(before);
    expect(c).toMatch(/^cond-\d+-[0-9a-z]{5}$/);
    expect(new Set(Array.from({ length: 100 }, newFilterId)).size).toBeGreaterThan(95);
  });
});
