import { describe, expect, it } from "vitest";
import { makeMessage } from "../../query/testMessages";
import type { KafkaMessage } from "../../bridge/types";
import { csvField, headerObjectText, sqlLiteral, toCsv, toJsonLines, toSqlInserts } from "./writers";

const NOW = new Date("2024-05-01T09:30:00.000Z");
const m = (fields: Partial<KafkaMessage>) => makeMessage({ offset: 7, partition: 1, ...fields });

describe("sqlLiteral", () => {
  it.each([
    ["plain text stays between single quotes", "abc", "'abc'"],
    ["a single quote takes the first tag", "it's", "$q$it's$q$"],
    ["a text holding the first tag takes the next", "it's $q$", "$q0$it's $q$$q0$"],
    // The closing tag would otherwise be found one character early.
    ["a text ending in $q cannot take $q$", "it's a$q", "$q0$it's a$q$q0$"],
    ["a text ending in $q0 skips $q0$ as well", "it's $q$ a$q0", "$q1$it's $q$ a$q0$q1$"],
  ])("%s", (_name, text, literal) => {
    expect(sqlLiteral(text)).toBe(literal);
  });

  it("every chosen tag closes exactly at the end of the text", () => {
    for (const text of ["'$q", "'$q$q", "'$", "'$q0", "'$q$$q0$$q1", "'q$"]) {
      const literal = sqlLiteral(text);
      const tag = literal.slice(0, literal.indexOf("$", 1) + 1);
      expect(literal.indexOf(tag, tag.length)).toBe(tag.length + text.length);
    }
  });
});

describe("csvField", () => {
  it.each([
    ["plain", "plain"],
    ["a,b", '"a,b"'],
    ['say "hi"', '"say ""hi"""'],
    ["line\nbreak", '"line\nbreak"'],
    // A strict reader reads a bare carriage return as the end of the row.
    ["bare\rreturn", '"bare\rreturn"'],
    ["", ""],
  ])("%j", (text, field) => {
    expect(csvField(text)).toBe(field);
  });
});

describe("header object", () => {
  it("keeps header order, number-like names and __proto__, a later repeat replacing the value in place", () => {
    const message = m({
      headers: [
        { key: "b", value: "1" },
        { key: "10", value: "ten" },
        { key: "__proto__", value: "p" },
        { key: "2", value: "two" },
        { key: "b", value: "again" },
      ],
    });
    expect(headerObjectText(message)).toBe('{"b":"again","10":"ten","__proto__":"p","2":"two"}');
  });
});

describe("toJsonLines", () => {
  it("writes one compact object per message with keys in order and one final line feed", () => {
    const text = toJsonLines([
      m({ key: "k1", value: '{\n  "id": 9007199254740993,\n  "price": 1.50, "e": 1E3\n}', headers: [{ key: "h", value: "x" }] }),
      m({ value: "hello", offset: 8 }),
      m({ key: "", value: "tomb", isTombstone: true, offset: 9 }),
      m({ key: "cut", value: '{"a": "tru', valueFormat: "json", valueTruncated: true, offset: 10 }),
    ]);
    expect(text.endsWith("}\n")).toBe(true);
    expect(text.split("\n")).toEqual([
      '{"timestamp":"2024-05-01T12:30:05.120+00:00","partition":1,"offset":7,"key":"k1","value":{"id":9007199254740993,"price":1.50,"e":1E3},"headers":{"h":"x"}}',
      '{"timestamp":"2024-05-01T12:30:05.120+00:00","partition":1,"offset":8,"value":"hello"}',
      '{"timestamp":"2024-05-01T12:30:05.120+00:00","partition":1,"offset":9,"key":"","value":"tomb"}',
      '{"timestamp":"2024-05-01T12:30:05.120+00:00","partition":1,"offset":10,"key":"cut","value":"{\\"a\\": \\"tru"}',
      "",
    ]);
    for (const line of text.trimEnd().split("\n")) expect(() => JSON.parse(line)).not.toThrow();
  });

  it("writes non-ASCII characters as themselves", () => {
    expect(toJsonLines([m({ key: "größe", value: '{"name":"東京"}' })])).toContain('"key":"größe","value":{"name":"東京"}');
  });
});

describe("toSqlInserts", () => {
  const head = (topic: string, n: number) => [
    `-- Exported ${n} messages from topic "${topic}"`,
    "-- Generated 2024-05-01T09:30:00.000Z",
    "",
    `CREATE TABLE IF NOT EXISTS "${topic.replace(/"/g, '""')}" (`,
    '    "timestamp" TIMESTAMPTZ,',
    '    "partition" INT,',
    '    "offset"    BIGINT,',
    '    "key"       TEXT,',
    '    "value"     JSONB,',
    '    "headers"   JSONB',
    ");",
    "",
  ];
  const insert = (table: string, values: string) =>
    `INSERT INTO ${table} ("timestamp", "partition", "offset", "key", "value", "headers") VALUES ('2024-05-01T12:30:05.120+00:00'::timestamptz, 1, 7, ${values});`;

  it("writes the head, a quoted table name and one insert per message", () => {
    const text = toSqlInserts([m({ key: "k", value: "hello" })], 'my"topic', NOW);
    expect(text.split("\n")).toEqual([...head('my"topic', 1), insert('"my""topic"', `'k', '"hello"'::jsonb, '[]'::jsonb`), ""]);
  });

  it.each<[string, Partial<KafkaMessage>, string]>([
    ["JSON value kept as written inside the literal", { key: "k", value: '{ "n": 9007199254740993 }' }, `'k', '{ "n": 9007199254740993 }'::jsonb, '[]'::jsonb`],
    ["empty key and tombstone", { key: "", value: "", isTombstone: true }, `NULL, NULL, '[]'::jsonb`],
    ["no key, headers as an object", { value: "v", headers: [{ key: "a", value: "it's" }] }, "NULL, '\"v\"'::jsonb, $q$" + `{"a":"it's"}` + "$q$::jsonb"],
    ["key ending in $q", { key: "it's a$q", value: "v" }, `$q0$it's a$q$q0$, '"v"'::jsonb, '[]'::jsonb`],
    // A cut-short value keeps the JSON format but cannot be cast to jsonb.
    ["truncated JSON value goes in as a string", { key: "k", value: '{"a":1', valueFormat: "json", valueTruncated: true }, `'k', '"{\\"a\\":1"'::jsonb, '[]'::jsonb`],
    ["value marked JSON that does not parse goes in as a string", { key: "k", value: "{nope", valueFormat: "json" }, `'k', '"{nope"'::jsonb, '[]'::jsonb`],
    // PostgreSQL text and jsonb cannot hold U+0000.
    ["U+0000 in key, value and headers", { key: "a\u0000b", value: "x\u0000", headers: [{ key: "h\u0000", value: "\u0000" }] }, `'a\ufffdb', '"x\ufffd"'::jsonb, '{"h\ufffd":"\ufffd"}'::jsonb`],
    ["escaped U+0000 in a JSON value, an escaped backslash left alone", { key: "k", value: '{"a":"\\u0000","b":"\\\\u0000"}' }, `'k', '{"a":"\\ufffd","b":"\\\\u0000"}'::jsonb, '[]'::jsonb`],
  ])("%s", (_name, fields, values) => {
    const lines = toSqlInserts([m(fields)], "t", NOW).split("\n");
    expect(lines[12]).toBe(insert('"t"', values));
  });

  it("leaves U+0000 alone in the other formats", () => {
    const message = m({ key: "a\u0000", value: "x" });
    expect(toCsv([message])).toContain("a\u0000");
    expect(toJsonLines([message])).toContain('"key":"a\\u0000"');
  });
});

describe("toCsv", () => {
  it("writes the head and six fields per message, ending with one line feed", () => {
    const text = toCsv([
      m({ key: 'q"k', value: 'a,b\n"c"\rd', headers: [{ key: "h", value: "1" }] }),
      m({ value: '{\n "a": 1\n}', offset: 8 }),
      m({ key: "", value: "tomb", isTombstone: true, offset: 9 }),
    ]);
    expect(text).toBe(
      [
        "timestamp,partition,offset,key,value,headers",
        `2024-05-01T12:30:05.120+00:00,1,7,"q""k","a,b\n""c""\rd","{""h"":""1""}"`,
        `2024-05-01T12:30:05.120+00:00,1,8,,"{\n ""a"": 1\n}",`,
        "2024-05-01T12:30:05.120+00:00,1,9,,tomb,",
        "",
      ].join("\n"),
    );
  });

  it("writes two lines for one message", () => {
    expect(toCsv([m({ value: "x" })]).split("\n")).toHaveLength(3);
  });
});
