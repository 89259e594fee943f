import { describe, expect, it } from "vitest";
import {
  MAX_NESTING_DEPTH,
  findStatementLine,
  getAlertStatements,
  getQueryStatements,
  isSimilar,
  offsetsEqual,
  parseDsl,
} from "./parser";
import type { DslOffset } from "./types";

const cmp = (field: string[], operator: string, value: unknown) => ({ type: "comparison", field, operator, value });

describe("parseDsl statements", () => {
  it("gives nothing for an empty text", () => {
    expect(parseDsl("")).toEqual({ statements: [], errors: [] });
  });

  it("reads a bare query with offset latest", () => {
    const r = parseDsl("FROM topic('my-topic')");
    expect(r.errors).toEqual([]);
    expect(r.statements).toEqual([{ type: "query", topicName: "my-topic", offset: "latest", line: 1 }]);
    expect(Object.keys(r.statements[0])).toEqual(["type", "topicName", "offset", "line"]);
  });

  it("reads lower-case keywords like upper-case ones", () => {
    const lower = parseDsl("from topic('my-topic') offset earliest where key = 'a'");
    const upper = parseDsl("FROM topic('my-topic') OFFSET earliest WHERE key = 'a'");
    expect(lower).toEqual(upper);
    expect(lower.statements[0]).toEqual({
      type: "query",
      topicName: "my-topic",
      offset: "earliest",
      whereCondition: cmp(["key"], "=", "a"),
      line: 1,
    });
  });

  it("reads alerts with the stored key order and statement lines", () => {
    const text = "-- header\nALERT 'big' FROM topic('orders')\n  OFFSET timestamp('2024-01-01')\n  WHERE value.total > 100\n\nFROM topic('x') OFFSET latest";
    const r = parseDsl(text);
    expect(r.errors).toEqual([]);
    expect(r.statements).toEqual([
      {
        type: "alert",
        alertName: "big",
        topicName: "orders",
        offset: { timestamp: "2024-01-01" },
        whereCondition: cmp(["value", "total"], ">", 100),
        line: 2,
      },
      { type: "query", topicName: "x", offset: "latest", line: 6 },
    ]);
    expect(Object.keys(r.statements[0])).toEqual(["type", "alertName", "topicName", "offset", "whereCondition", "line"]);
    expect(getAlertStatements(r.statements).map((s) => s.topicName)).toEqual(["orders"]);
    expect(getQueryStatements(r.statements).map((s) => s.topicName)).toEqual(["x"]);
  });

  it("groups OR weakest, then AND, then NOT, to the left", () => {
    const r = parseDsl("FROM topic('x') WHERE NOT a = 1 OR b = 2 AND c = 3 OR d = 4");
    expect(r.errors).toEqual([]);
    expect(r.statements[0].whereCondition).toEqual({
      type: "logical",
      operator: "OR",
      left: {
        type: "logical",
        operator: "OR",
        left: { type: "logical", operator: "NOT", left: cmp(["a"], "=", 1) },
        right: { type: "logical", operator: "AND", left: cmp(["b"], "=", 2), right: cmp(["c"], "=", 3) },
      },
      right: cmp(["d"], "=", 4),
    });
    const grouped = parseDsl("FROM topic('x') WHERE (a = 1 OR b = 2) AND c CONTAINS 'z'").statements[0].whereCondition;
    expect(grouped).toEqual({
      type: "logical",
      operator: "AND",
      left: { type: "logical", operator: "OR", left: cmp(["a"], "=", 1), right: cmp(["b"], "=", 2) },
      right: { type: "function", name: "CONTAINS", field: ["c"], argument: "z" },
    });
  });

  it.each([
    ["value.items[0].id >= 10", cmp(["value", "items", "[0]", "id"], ">=", 10)],
    ["offset > 5", cmp(["offset"], ">", 5)],
    ["value.timestamp = 'x'", cmp(["value", "timestamp"], "=", "x")],
    ["value.Topic.NOT = true", cmp(["value", "Topic", "not"], "=", true)],
    ["partition != -1", cmp(["partition"], "!=", -1)],
    ["a = 1.2.3", cmp(["a"], "=", 1.2)],
    ["a = 7.", cmp(["a"], "=", 7)],
    ["a = false", cmp(["a"], "=", false)],
    ["key STARTS_WITH 'ord'", { type: "function", name: "STARTS_WITH", field: ["key"], argument: "ord" }],
    ["value ends_with \"!\"", { type: "function", name: "ENDS_WITH", field: ["value"], argument: "!" }],
  ])("reads the condition %s", (where, node) => {
    const r = parseDsl(`FROM topic('t') WHERE ${where}`);
    expect(r.errors).toEqual([]);
    expect(r.statements[0].whereCondition).toEqual(node);
  });

  it("leaves trailing words to the file loop", () => {
    const r = parseDsl("FROM topic('t') WHERE a = 1 LIMIT 100");
    expect(r.errors).toEqual([]);
    expect(r.statements).toHaveLength(1);
  });
});

describe("parseDsl errors", () => {
  // [text, errors as [message, line, column, suggestion?], statements kept]
  it.each<[string, [string, number, number, string?][], number]>([
    ["FROM Topic('x')", [["Expected KEYWORD 'TOPIC', got IDENTIFIER 'Topic'", 1, 6]], 0],
    [
      "FROM topic('x') OFFSET EARLIEST",
      [
        [
          "Invalid OFFSET value 'EARLIEST'. Use 'earliest', 'latest', or 'timestamp('...')'",
          1,
          24,
          "Valid options: earliest, latest, timestamp('2024-01-01')",
        ],
      ],
      1,
    ],
    [
      "FROM topic('x') OFFSET where",
      [
        [
          "Invalid OFFSET value 'WHERE'. Use 'earliest', 'latest', or 'timestamp('...')'",
          1,
          24,
          "Valid options: earliest, latest, timestamp('2024-01-01')",
        ],
      ],
      1,
    ],
    [
      "FROM topic('x') OFFSET",
      [
        [
          "Invalid OFFSET value ''. Use 'earliest', 'latest', or 'timestamp('...')'",
          1,
          23,
          "Valid options: earliest, latest, timestamp('2024-01-01')",
        ],
      ],
      1,
    ],
    ["ALERT FROM topic('x')", [["Expected STRING, got KEYWORD 'FROM'", 1, 7]], 1],
    [
      "FROM topic('x') WEHRE value = 1",
      [["Unexpected token 'WEHRE'. Did you mean 'WHERE'?", 1, 17, "Replace 'WEHRE' with 'WHERE'"]],
      1,
    ],
    ["FROM topic('x') WHERE (a = 1", [["Expected RPAREN, got EOF ''", 1, 29]], 0],
    ["FROM topic('x') WHERE key = x", [["Expected value (string, number, or boolean)", 1, 29]], 1],
    ["FROM topic('x') WHERE key 'a'", [["Expected operator or function after field path", 1, 27]], 1],
    ["FROM topic('x') WHERE = 'a'", [["Expected field name, got OPERATOR", 1, 23]], 1],
    ["FROM topic('x') WHERE value. = 1", [["Expected field name after '.'", 1, 30]], 1],
    ["FROM topic('x') WHERE a[x] = 1", [["Expected NUMBER, got IDENTIFIER 'x'", 1, 25]], 0],
    ["FROM topic('x') WHERE a[1 = 1", [["Expected RBRACKET, got OPERATOR '='", 1, 27]], 0],
    ["FROM topic('x') WHERE a CONTAINS 1", [["Expected STRING, got NUMBER '1'", 1, 34]], 0],
    ["ALERT 'a' topic('x')", [["Expected KEYWORD 'FROM', got KEYWORD 'TOPIC'", 1, 11]], 0],
    ["FROM topic(x)", [["Expected STRING, got IDENTIFIER 'x'", 1, 12]], 0],
    ["FROM topic('x'", [["Expected RPAREN, got EOF ''", 1, 15]], 0],
    [
      "FROM topic('x') OFFSET timestamp earliest",
      [
        [
          "timestamp requires a value: timestamp('2024-01-01T00:00:00Z')",
          1,
          24,
          "Add timestamp value in parentheses",
        ],
      ],
      1,
    ],
    [
      "FROM topic('x') OFFSET timestamp(2024)",
      [["timestamp requires a date string, e.g. timestamp('2024-01-01T00:00:00Z')", 1, 34, "Add a date string"]],
      1,
    ],
    ["FROM topic('x') OFFSET timestamp('t' WHERE a = 1", [["Missing closing parenthesis after timestamp value", 1, 38]], 1],
  ])("%s", (text, errors, statementCount) => {
    const r = parseDsl(text);
    expect(r.errors).toEqual(
      errors.map(([message, line, column, suggestion]) =>
        suggestion === undefined ? { message, line, column } : { message, line, column, suggestion },
      ),
    );
    expect(r.statements).toHaveLength(statementCount);
  });

  it("keeps the statement and the values the non-fatal errors name", () => {
    const s = (t: string) => parseDsl(t).statements[0];
    expect(s("FROM topic('x') OFFSET EARLIEST").offset).toBe("latest");
    expect(s("FROM topic('x') OFFSET timestamp('t' WHERE a = 1")).toEqual({
      type: "query",
      topicName: "x",
      offset: { timestamp: "t" },
      whereCondition: cmp(["a"], "=", 1),
      line: 1,
    });
    // The token after "timestamp" is not consumed: it is read as the offset's follower.
    expect(s("FROM topic('x') OFFSET timestamp WHERE a = 1").whereCondition).toEqual(cmp(["a"], "=", 1));
    expect(s("FROM topic('x') OFFSET timestamp( WHERE a = 1").whereCondition).toEqual(cmp(["a"], "=", 1));
    expect(s("FROM topic('x') WHERE key = x").whereCondition).toEqual(cmp(["key"], "=", ""));
    // Both consume the offending token, so reading goes on after it.
    expect(s("FROM topic('x') OFFSET bogus WHERE a = 1").whereCondition).toEqual(cmp(["a"], "=", 1));
    expect(s("FROM topic('x') WHERE key = x AND b = 2").whereCondition).toEqual({
      type: "logical",
      operator: "AND",
      left: cmp(["key"], "=", ""),
      right: cmp(["b"], "=", 2),
    });
    expect(s("FROM topic('x') WHERE key 'a'").whereCondition).toEqual(cmp(["key"], "=", ""));
    expect(s("FROM topic('x') WHERE = 'a'").whereCondition).toEqual(cmp(["value"], "=", "a"));
    expect(s("FROM topic('x') WHERE value. = 1").whereCondition).toEqual(cmp(["value"], "=", 1));
    const wehre = s("FROM topic('x') WEHRE value = 1");
    expect(wehre).toEqual({ type: "query", topicName: "x", offset: "latest", line: 1 });
  });

  it("recovers at the next FROM or ALERT after a fatal error", () => {
    const r = parseDsl("ALERT FROM topic('x')");
    expect(r.statements).toEqual([{ type: "query", topicName: "x", offset: "latest", line: 1 }]);
    const many = parseDsl("FROM topic(1) WHERE a = 1\nALERT 'b' FROM topic('y')\nFROM Topic('z')\nFROM topic('w')");
    expect(many.errors.map((e) => e.line)).toEqual([1, 3]);
    expect(many.statements.map((s) => s.topicName)).toEqual(["y", "w"]);
  });

  it("reports every similar stray word, skipping dissimilar ones silently", () => {
    const r = parseDsl("FROM topic('x') offste FORM WHERE a = 1");
    expect(r.errors.map((e) => e.message)).toEqual([
      "Unexpected token 'offste'. Did you mean 'OFFSET'?",
      "Unexpected token 'FORM'. Did you mean 'FROM'?",
    ]);
    expect(r.statements[0].whereCondition).toEqual(cmp(["a"], "=", 1));
    const quiet = parseDsl("FROM topic('x') somewhere OFFSET earliest banana WHERE a = 1");
    expect(quiet.errors).toEqual([]);
    expect(quiet.statements[0].offset).toBe("earliest");
  });

  it("caps nesting with a parse error instead of exhausting the stack", () => {
    const ok = "(".repeat(MAX_NESTING_DEPTH) + "a = 1" + ")".repeat(MAX_NESTING_DEPTH);
    expect(parseDsl(`FROM topic('x') WHERE ${ok}`).errors).toEqual([]);
    for (const deep of [
      "(".repeat(100000) + "a = 1",
      "NOT ".repeat(100000) + "a = 1",
      "(NOT ".repeat(MAX_NESTING_DEPTH) + "a = 1",
    ]) {
      const r = parseDsl(`FROM topic('x') WHERE ${deep}\nFROM topic('next')`);
      expect(r.errors).toHaveLength(1);
      expect(r.errors[0].message).toBe(`Expression nested too deeply (more than ${MAX_NESTING_DEPTH} levels)`);
      expect(r.statements.map((s) => s.topicName)).toEqual(["next"]);
    }
  });

  it("reads long AND chains without deep recursion", () => {
    const chain = Array.from({ length: 20000 }, (_, i) => `a${i} = ${i}`).join(" AND ");
    const r = parseDsl(`FROM topic('x') WHERE ${chain}`);
    expect(r.errors).toEqual([]);
  });
});

describe("isSimilar", () => {
  it.each([
    ["WEHRE", "WHERE", true],
    ["FORM", "FROM", true],
    ["OFSET", "OFFSET", false],
    ["ON", "AND", true],
    ["X", "OR", true],
    ["WHERE", "WHERE", false],
    ["WHER", "WHERE", true],
    ["WH", "WHERE", false],
    ["VALUE", "WHERE", false],
    ["ALERTS", "ALERT", true],
  ])("%s ~ %s is %s", (word, candidate, similar) => {
    expect(isSimilar(word, candidate)).toBe(similar);
  });
});

describe("offsetsEqual and findStatementLine", () => {
  it.each<[DslOffset, DslOffset, boolean]>([
    ["earliest", "earliest", true],
    ["latest", "earliest", false],
    [{ timestamp: "a" }, { timestamp: "a" }, true],
    [{ timestamp: "a" }, { timestamp: "b" }, false],
    [{ timestamp: "latest" }, "latest", false],
  ])("offsetsEqual(%j, %j) is %s", (a, b, equal) => {
    expect(offsetsEqual(a, b)).toBe(equal);
  });

  it("picks the nearest statement with the same topic and offset", () => {
    const { statements } = parseDsl(
      [
        "FROM topic('a')", // 1
        "FROM topic('b')", // 2
        "FROM topic('a') OFFSET earliest", // 3
        "", // 4
        "", // 5
        "FROM topic('a')", // 6
      ].join("\n"),
    );
    const q = (originalLine: number, offset: DslOffset = "latest", topicName = "a") => ({ topicName, offset, originalLine });
    expect(findStatementLine(q(5), statements)).toBe(6);
    expect(findStatementLine(q(2), statements)).toBe(1);
    // A tie goes to the earlier statement in the list.
    const tie = parseDsl("FROM topic('a')\n\nFROM topic('b')\n\nFROM topic('a')").statements;
    expect(findStatementLine(q(3), tie)).toBe(1);
    expect(findStatementLine(q(3), [tie[2], tie[0]])).toBe(5);
    expect(findStatementLine(q(9, "earliest"), statements)).toBe(3);
    expect(findStatementLine(q(9, "latest", "gone"), statements)).toBe(9);
    expect(findStatementLine(q(4, { timestamp: "t" }), statements)).toBe(4);
  });
});
