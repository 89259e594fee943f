import { describe, expect, it } from "vitest";
import { tokenize } from "./tokenizer";

const kinds = (text: string) => tokenize(text).map((t) => [t.type, t.value]);

describe("tokenize", () => {
  it.each([
    ["", [["EOF", ""]]],
    ["  -- only a comment\n\t\r\n", [["EOF", ""]]],
    [
      "FROM topic('a-b')",
      [["KEYWORD", "FROM"], ["KEYWORD", "TOPIC"], ["LPAREN", "("], ["STRING", "a-b"], ["RPAREN", ")"], ["EOF", ""]],
    ],
    [
      'select * from topic("x")',
      [
        ["IDENTIFIER", "select"],
        ["KEYWORD", "FROM"],
        ["KEYWORD", "TOPIC"],
        ["LPAREN", "("],
        ["STRING", "x"],
        ["RPAREN", ")"],
        ["EOF", ""],
      ],
    ],
    ["'it\\'s'", [["STRING", "it's"], ["EOF", ""]]],
    ["'abc", [["STRING", "abc"], ["EOF", ""]]],
    ["'a--b'", [["STRING", "a--b"], ["EOF", ""]]],
    ["a--b", [["IDENTIFIER", "a"], ["EOF", ""]]],
    ["x-1", [["IDENTIFIER", "x"], ["NUMBER", "-1"], ["EOF", ""]]],
    ["5-3", [["NUMBER", "5"], ["NUMBER", "-3"], ["EOF", ""]]],
    ["--5", [["EOF", ""]]],
    ["a != 1", [["IDENTIFIER", "a"], ["OPERATOR", "!="], ["NUMBER", "1"], ["EOF", ""]]],
    ["a ! = 1", [["IDENTIFIER", "a"], ["OPERATOR", "="], ["NUMBER", "1"], ["EOF", ""]]],
    ["value.topic", [["IDENTIFIER", "value"], ["DOT", "."], ["KEYWORD", "TOPIC"], ["EOF", ""]]],
    ["== <>", [["OPERATOR", "="], ["OPERATOR", "="], ["OPERATOR", "<"], ["OPERATOR", ">"], ["EOF", ""]]],
    [">= <= > <", [["OPERATOR", ">="], ["OPERATOR", "<="], ["OPERATOR", ">"], ["OPERATOR", "<"], ["EOF", ""]]],
    ["1.2.3 7. .5", [["NUMBER", "1.2.3"], ["NUMBER", "7."], ["DOT", "."], ["NUMBER", "5"], ["EOF", ""]]],
    ["[0]", [["LBRACKET", "["], ["NUMBER", "0"], ["RBRACKET", "]"], ["EOF", ""]]],
    ["*,;#é - !", [["EOF", ""]]],
    ['"a\\nb\\tc\\rd\\\\e\\qf\'g"', [["STRING", "a\nb\tc\rd\\eqf'g"], ["EOF", ""]]],
    ["'ends in backslash\\", [["STRING", "ends in backslash\\"], ["EOF", ""]]],
  ])("splits %j", (text, expected) => {
    expect(kinds(text)).toEqual(expected);
  });

  it("applies the case rules of keywords, field words and booleans", () => {
    expect(kinds("from Where offset aNd or not contains starts_with Ends_With alert")).toEqual([
      ["KEYWORD", "FROM"],
      ["KEYWORD", "WHERE"],
      ["KEYWORD", "OFFSET"],
      ["KEYWORD", "AND"],
      ["KEYWORD", "OR"],
      ["KEYWORD", "NOT"],
      ["KEYWORD", "CONTAINS"],
      ["KEYWORD", "STARTS_WITH"],
      ["KEYWORD", "ENDS_WITH"],
      ["KEYWORD", "ALERT"],
      ["EOF", ""],
    ]);
    expect(kinds("topic timestamp earliest latest Topic LATEST Timestamp")).toEqual([
      ["KEYWORD", "TOPIC"],
      ["KEYWORD", "TIMESTAMP"],
      ["KEYWORD", "EARLIEST"],
      ["KEYWORD", "LATEST"],
      ["IDENTIFIER", "Topic"],
      ["IDENTIFIER", "LATEST"],
      ["IDENTIFIER", "Timestamp"],
      ["EOF", ""],
    ]);
    expect(kinds("true false TRUE False _x9")).toEqual([
      ["BOOLEAN", "true"],
      ["BOOLEAN", "false"],
      ["IDENTIFIER", "TRUE"],
      ["IDENTIFIER", "False"],
      ["IDENTIFIER", "_x9"],
      ["EOF", ""],
    ]);
  });

  it("records line and column of each token's first character", () => {
    const tokens = tokenize("FROM topic('x')\n  WHERE a = 'two\nlines' b");
    const pos = tokens.map((t) => [t.value, t.line, t.column]);
    expect(pos).toEqual([
      ["FROM", 1, 1],
      ["TOPIC", 1, 6],
      ["(", 1, 11],
      ["x", 1, 12],
      [")", 1, 15],
      ["WHERE", 2, 3],
      ["a", 2, 9],
      ["=", 2, 11],
      ["two\nlines", 2, 13],
      ["b", 3, 8],
      ["", 3, 9],
    ]);
  });

  it("counts UTF-16 units as columns and puts EOF just after the last character", () => {
    // The emoji is two code units, each dropped character advances one column.
    expect(tokenize("😀x").map((t) => [t.type, t.column])).toEqual([
      ["IDENTIFIER", 3],
      ["EOF", 4],
    ]);
    expect(tokenize("'é😀' y").map((t) => [t.type, t.column])).toEqual([
      ["STRING", 1],
      ["IDENTIFIER", 7],
      ["EOF", 8],
    ]);
    const eof = tokenize("a\n-- trailing comment").at(-1)!;
    expect([eof.type, eof.line, eof.column]).toEqual(["EOF", 2, 20]);
  });

  it("stays linear on long texts", () => {
    const text = "FROM topic('t') WHERE value.a = 'x' AND ".repeat(20000) + "b = 1";
    const tokens = tokenize(text);
    expect(tokens.length).toBe(20000 * 12 + 4);
  });
});
