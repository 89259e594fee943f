import { describe, expect, it } from "vitest";
import { evaluateCondition, getFieldValue, numberForm, textForm, walkPath } from "./evaluator";
import { parseDsl } from "./parser";
import { makeMessage } from "./testMessages";
import type { ConditionNode, KafkaMessage } from "./types";

const where = (text: string): ConditionNode => {
  const r = parseDsl(`FROM topic('t') WHERE ${text}`);
  expect(r.errors).toEqual([]);
  return r.statements[0].whereCondition!;
};
const holds = (m: KafkaMessage, text: string) => evaluateCondition(m, where(text));

const doc = '{"status":"error","count":150,"tags":["urgent","db"],"user":{"id":123}}';

describe("evaluateCondition", () => {
  const m = makeMessage({ value: doc, key: "k-1", partition: 3, offset: 1200 });

  it.each([
    ["value.status = 'error'", true],
    ["value.count > 100", true],
    ["value.count > '100'", true],
    ["value.user.id = 123", true],
    ["value.user.id = '123'", true],
    ["value.tags CONTAINS 'URGENT'", true],
    ["value.tags = 'urgent,db'", true],
    ["value.tags[1] = 'db'", true],
    ["value.missing != 'x'", true],
    ["value.missing = ''", false],
    ["value.status != 'error'", false],
    ["value.count >= 150 AND value.count <= 150", true],
    ["value.count < 150 OR value.status STARTS_WITH 'ERR'", true],
    ["value.user ENDS_WITH 'object]'", true],
    ["value.user = '[object Object]'", true],
    ["partition = 3", true],
    ["partition = '3'", true],
    ["offset >= 1000", true],
    ["OFFSET >= 1000", true],
    ["Key = 'k-1'", true],
    ["timestamp > '2024-01-01T00:00:00Z'", false],
    ["timestamp < '2024-01-01T00:00:00Z'", false],
    ["NOT value.x = 1", true],
    ["user.id = 123", false],
    ["unknownfield != 'a'", true],
  ])("%s -> %s", (text, expected) => {
    expect(holds(m, text)).toBe(expected);
  });

  it("walks the path value, tags, 1 as a JSON path filter writes it", () => {
    const node: ConditionNode = { type: "comparison", field: ["value", "tags", "1"], operator: "=", value: "db" };
    expect(evaluateCondition(m, node)).toBe(true);
  });

  it("tests a plain-text value as text and finds no members in it", () => {
    const plain = makeMessage({ value: "Connection error: timeout" });
    expect(holds(plain, "value CONTAINS 'err'")).toBe(true);
    expect(holds(plain, "value.status = 'x'")).toBe(false);
    expect(holds(plain, "value.status != 'x'")).toBe(true);
  });

  it("treats a message without a key as a missing field", () => {
    const noKey = makeMessage({ value: "v" });
    expect(holds(noKey, "key = ''")).toBe(false);
    expect(holds(noKey, "key != 'a'")).toBe(true);
    expect(holds(noKey, "key CONTAINS ''")).toBe(true);
    expect(holds(noKey, "key CONTAINS 'a'")).toBe(false);
  });

  it("compares kinds and text forms for equality", () => {
    const v = makeMessage({ value: '{"n":5,"s":"5.0","b":true,"z":null,"big":1e21,"tiny":0.0000001,"f":2.50}' });
    expect(holds(v, "value.n = '5'")).toBe(true);
    expect(holds(v, "value.s = 5")).toBe(false);
    expect(holds(v, "value.s != 5")).toBe(true);
    expect(holds(v, "value.b = 'true'")).toBe(true);
    expect(holds(v, "value.b = true")).toBe(true);
    expect(holds(v, "value.z = 'null'")).toBe(true);
    expect(holds(v, "value.z CONTAINS 'n'")).toBe(false);
    expect(holds(v, "value.big = '1e+21'")).toBe(true);
    expect(holds(v, "value.tiny = '1e-7'")).toBe(true);
    expect(holds(v, "value.f = '2.5'")).toBe(true);
  });

  it("reads texts as decimal numbers only", () => {
    const v = makeMessage({
      value: '{"hex":"0x10","inf":"Infinity","pad":" 12 ","empty":"","exp":"1e3","bin":"0b1","word":"12abc","neg":"-.5"}',
    });
    expect(holds(v, "value.hex > 1")).toBe(false);
    expect(holds(v, "value.hex <= 1")).toBe(false);
    expect(holds(v, "value.inf > 1")).toBe(false);
    expect(holds(v, "value.bin > 0")).toBe(false);
    expect(holds(v, "value.word > 1")).toBe(false);
    expect(holds(v, "value.pad = 12")).toBe(false);
    expect(holds(v, "value.pad >= 12")).toBe(true);
    expect(holds(v, "value.empty = 0")).toBe(false);
    expect(holds(v, "value.empty >= 0 AND value.empty <= 0")).toBe(true);
    expect(holds(v, "value.exp > 999")).toBe(true);
    expect(holds(v, "value.neg < 0")).toBe(true);
  });

  it.each([
    [5, 5],
    ["  7.5 ", 7.5],
    ["", 0],
    ["   ", 0],
    ["+3", 3],
    ["1.", 1],
    ["0x1A", undefined],
    ["Infinity", undefined],
    ["1_000", undefined],
    [true, 1],
    [false, 0],
    [null, 0],
    [[1], undefined],
    [{}, undefined],
    [undefined, undefined],
  ])("number form of %j is %j", (v, n) => {
    expect(numberForm(v)).toBe(n);
  });

  it.each([
    ["x", "x"],
    [5, "5"],
    [-0, "0"],
    [1e21, "1e+21"],
    [123456789012, "123456789012"],
    [false, "false"],
    [null, "null"],
    [["a", null, 1, ["b", "c"], {}], "a,,1,b,c,[object Object]"],
    [[{ toString: 1 }], "[object Object]"],
    [{ toString: "x" }, "[object Object]"],
    [undefined, undefined],
  ])("text form of %j is %j", (v, t) => {
    expect(textForm(v)).toBe(t);
  });

  it("reads only own members, never inherited ones", () => {
    const v = makeMessage({ value: '{"a":{"b":1},"list":[1,2],"__proto__":{"p":7}}' });
    expect(holds(v, "value.constructor != 'x'")).toBe(true);
    expect(holds(v, "value.constructor CONTAINS 'function'")).toBe(false);
    expect(holds(v, "value.a.hasOwnProperty CONTAINS 'native'")).toBe(false);
    expect(holds(v, "value.list.length = 2")).toBe(false);
    expect(getFieldValue(v, ["value", "toString"])).toBeUndefined();
    expect(getFieldValue(v, ["value", "__proto__", "p"])).toBe(7);
    expect(getFieldValue(makeMessage({ value: '{"a":1}' }), ["value", "__proto__"])).toBeUndefined();
  });

  it("gives false for malformed stored nodes instead of throwing", () => {
    let deep: unknown = { type: "comparison", field: ["value"], operator: "=", value: "x" };
    for (let i = 0; i < 200000; i++) deep = { type: "logical", operator: "NOT", left: deep };
    const bad: unknown[] = [
      null,
      undefined,
      "comparison",
      {},
      { type: "unknown" },
      { type: "comparison", field: ["value"], operator: "~", value: "x" },
      { type: "comparison", field: "value", operator: "=", value: "x" },
      { type: "comparison", field: ["value"], operator: "=", value: { x: 1 } },
      { type: "comparison", field: ["value"], operator: "=", value: null },
      { type: "comparison", operator: "=", value: "x" },
      { type: "comparison", field: [null, 3], operator: "=", value: "x" },
      { type: "comparison", field: ["value", 3], operator: "=", value: "x" },
      { type: "logical", operator: "AND", left: null, right: null },
      { type: "logical", operator: "XOR", left: { type: "function" } },
      { type: "logical", operator: "NOT" },
      { type: "function", name: "CONTAINS", field: ["value"], argument: 5 },
      { type: "function", name: "MATCHES", field: ["value"], argument: "x" },
      { type: "function", name: "CONTAINS", field: null, argument: "x" },
      deep,
    ];
    const v = makeMessage({ value: "x" });
    for (const node of bad) {
      expect(evaluateCondition(v, node as ConditionNode)).toBe(false);
    }
  });

  it("counts a missing operand of AND as true and of OR as false", () => {
    const v = makeMessage({ value: "abc" });
    const yes: ConditionNode = { type: "function", name: "CONTAINS", field: ["value"], argument: "b" };
    const no: ConditionNode = { type: "function", name: "CONTAINS", field: ["value"], argument: "z" };
    expect(evaluateCondition(v, { type: "logical", operator: "AND", left: yes })).toBe(true);
    expect(evaluateCondition(v, { type: "logical", operator: "OR", left: no })).toBe(false);
  });
});

describe("getFieldValue", () => {
  it("names message fields by their first segment in any case", () => {
    const m = makeMessage({ value: "v", key: "k", partition: 2, offset: 9, topic: "t" });
    expect(getFieldValue(m, ["VALUE"])).toBe("v");
    expect(getFieldValue(m, ["Key"])).toBe("k");
    expect(getFieldValue(m, ["partition"])).toBe(2);
    expect(getFieldValue(m, ["offset"])).toBe(9);
    expect(getFieldValue(m, ["topic"])).toBe("t");
    expect(getFieldValue(m, ["timestamp"])).toBe(m.timestamp);
    expect(getFieldValue(m, ["headers"])).toBeUndefined();
    expect(getFieldValue(m, [])).toBeUndefined();
  });

  it("opens JSON keys, but not empty or missing ones", () => {
    expect(getFieldValue(makeMessage({ key: '{"id":5}' }), ["key", "id"])).toBe(5);
    expect(getFieldValue(makeMessage({ key: "" }), ["key", "id"])).toBeUndefined();
    expect(getFieldValue(makeMessage({ key: "plain" }), ["key", "id"])).toBeUndefined();
    expect(getFieldValue(makeMessage({}), ["key", "id"])).toBeUndefined();
  });

  it("finds nothing in a value the backend cut short, even when marked json", () => {
    const full = JSON.stringify({ a: 1, pad: "x".repeat(50) });
    const cut = makeMessage({ value: full.slice(0, 20), valueFormat: "json", valueTruncated: true, valueOriginalSize: full.length });
    expect(getFieldValue(cut, ["value", "a"])).toBeUndefined();
  });

  it("parses a value marked text when it is JSON after all (deeper than the backend reads)", () => {
    const deep = "[".repeat(128) + "1" + "]".repeat(128);
    const m = makeMessage({ value: deep, valueFormat: "text" });
    expect(getFieldValue(m, ["value", "[0]"])).toEqual(JSON.parse(deep)[0]);
  });

  it("keeps the last of duplicate members, as a JSON reader does", () => {
    const m = makeMessage({ value: '{"a":1,"b":{"a":3},"a":2}' });
    expect(getFieldValue(m, ["value", "a"])).toBe(2);
    expect(getFieldValue(makeMessage({ value: '{"a":1,"\\u0061":2}' }), ["value", "a"])).toBe(2);
  });
});

describe("walkPath", () => {
  const data = { items: [{ id: 1 }, { id: 2 }], "items[0]": "member", obj: { "0": "zero", "[0]": "bracket" } };
  it.each([
    [["items", "0", "id"], 1],
    [["items", "[1]", "id"], 2],
    [["items", "[01]", "id"], 2],
    [["items", "01"], undefined],
    [["items", "[2]"], undefined],
    [["items", "[x]"], undefined],
    [["items", "[-1]"], undefined],
    [["items", "[1.0]"], undefined],
    [["items[0]"], "member"],
    [["obj", "0"], "zero"],
    [["obj", "[0]"], undefined],
    [["items", "0", "id", "x"], undefined],
    [["missing", "x"], undefined],
    [[], data],
  ])("%j -> %j", (path, expected) => {
    expect(walkPath(data, path)).toEqual(expected);
  });

  it("stops at null", () => {
    expect(walkPath({ a: null }, ["a"])).toBeNull();
    expect(walkPath({ a: null }, ["a", "b"])).toBeUndefined();
  });
});

describe("fields read again from the same message", () => {
  it("follow a changed value text and keep paths apart", () => {
    const message = makeMessage({ value: '{"a":1,"b":{"c":"x"}}' });
    expect(getFieldValue(message, ["value", "a"])).toBe(1);
    expect(getFieldValue(message, ["value", "b", "c"])).toBe("x");
    expect(getFieldValue(message, ["value", "a"])).toBe(1);
    message.value = '{"a":2}';
    expect(getFieldValue(message, ["value", "a"])).toBe(2);
    expect(getFieldValue(message, ["value", "b", "c"])).toBeUndefined();
  });
});
