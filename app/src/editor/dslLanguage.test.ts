import { describe, expect, it } from "vitest";
import { completionItemsFor, dslCompletionProvider, dslTokenRules, markersFor } from "./dslLanguage";
import type { Monaco } from "./monaco";

// Applies the rules as the highlighter does: at each position the first rule that
// matches there, case ignored; text no rule matches gets no class.
function classify(line: string): [string, string][] {
  const rules = (dslTokenRules.tokenizer.root as [RegExp, string][]).map(
    ([re, cls]) => [new RegExp(re.source, "iy"), cls] as const,
  );
  const out: [string, string][] = [];
  let pos = 0;
  while (pos < line.length) {
    let hit: [string, string] | null = null;
    for (const [re, cls] of rules) {
      re.lastIndex = pos;
      const m = re.exec(line);
      if (m && m[0].length > 0) {
        hit = [m[0], cls];
        break;
      }
    }
    hit ??= [line[pos], ""];
    if (hit[1] !== "white") out.push(hit);
    pos += hit[0].length;
  }
  return out;
}

describe("highlighting", () => {
  it.each([
    ["offset", "keyword.statement"],
    ["OFFSET", "keyword.statement"],
    ["timestamp", "keyword.function"],
    ["TOPIC", "keyword.function"],
    ["Contains", "keyword.function"],
    ["key", "variable.predefined"],
    ["partition", "variable.predefined"],
    ["earliest", "keyword.constant"],
    ["TRUE", "keyword.boolean"],
    ["not", "keyword.operator"],
    ["fromage", "identifier"],
    ["topic_name", "identifier"],
    ["-12.5", "number"],
    ["'a -- b'", "string"],
    ['"x"', "string"],
    ["-- a comment 'x'", "comment"],
    ["!=", "operator"],
    ["[", "delimiter.bracket"],
    ["#", ""],
  ])("%s is %s", (text, cls) => {
    expect(classify(text)).toEqual([[text, cls]]);
  });

  it("reads a statement word by word, the first matching rule winning", () => {
    expect(classify("FROM topic('orders') OFFSET earliest WHERE value.total >= 10 -- big")).toEqual([
      ["FROM", "keyword.statement"],
      ["topic", "keyword.function"],
      ["(", "delimiter.parenthesis"],
      ["'orders'", "string"],
      [")", "delimiter.parenthesis"],
      ["OFFSET", "keyword.statement"],
      ["earliest", "keyword.constant"],
      ["WHERE", "keyword.statement"],
      ["value", "variable.predefined"],
      [".", "delimiter"],
      ["total", "identifier"],
      [">=", "operator"],
      ["10", "number"],
      ["-- big", "comment"],
    ]);
  });

  it("does not carry a string over the end of the line", () => {
    expect(classify("'open")).toEqual([
      ["'", ""],
      ["open", "identifier"],
    ]);
  });
});

describe("completion", () => {
  const labels = (text: string) => completionItemsFor(text).map((i) => i.label);
  const condition = ["value", "key", "partition", "offset", "AND", "OR", "NOT", "CONTAINS", "STARTS_WITH", "ENDS_WITH"];
  const offsets = ["OFFSET earliest", "OFFSET latest", "OFFSET timestamp", "WHERE"];

  it.each([
    ["an empty line", "", ["FROM", "ALERT"]],
    ["after FROM", "FROM ", ["topic"]],
    ["after FROM topic(", "FROM topic(", offsets],
    ["after the topic, lower case", "from topic('orders') ", offsets],
    ["in an alert after the topic", "ALERT 'a' FROM topic('x') ", offsets],
    ["after WHERE", "FROM topic('x') WHERE ", condition],
    ["a continued WHERE line", "WHERE value", ["FROM", "ALERT", ...condition]],
  ])("%s", (_what, text, expected) => {
    expect(labels(text)).toEqual(expected);
  });

  // The list as the editor shows it before anything is typed: ordered by sort key, else by label, case ignored.
  const shownAfter = (line: string) => {
    const m = {
      languages: { CompletionItemKind: { Keyword: 17, Function: 1, Field: 3, Operator: 11 }, CompletionItemInsertTextRule: { InsertAsSnippet: 4 } },
      Range: class {
        constructor(...args: number[]) {
          Object.assign(this, { args });
        }
      },
    } as unknown as Monaco;
    const model = {
      getWordUntilPosition: () => ({ word: "", startColumn: line.length + 1, endColumn: line.length + 1 }),
      getLineContent: () => line,
    };
    const position = { lineNumber: 1, column: line.length + 1 };
    const list = dslCompletionProvider(m).provideCompletionItems(model as never, position as never, {} as never, {} as never) as {
      suggestions: { label: string; sortText?: string }[];
    };
    const keyOf = (s: { label: string; sortText?: string }) => (s.sortText ?? s.label).toLowerCase();
    return [...list.suggestions].sort((a, b) => (keyOf(a) < keyOf(b) ? -1 : keyOf(a) > keyOf(b) ? 1 : 0)).map((s) => s.label);
  };

  it.each([
    ["after WHERE", "FROM topic('x') WHERE ", condition],
    ["on a continued WHERE line, groups in order", "WHERE ", ["FROM", "ALERT", ...condition]],
  ])("the editor shows the items %s in the offered order", (_what, line, expected) => {
    expect(shownAfter(line)).toEqual(expected);
  });

  it("offers snippets with numbered placeholders and plain texts", () => {
    const byLabel = new Map(completionItemsFor("").concat(completionItemsFor("FROM topic( WHERE")).map((i) => [i.label, i]));
    expect(byLabel.get("FROM")).toEqual({
      label: "FROM",
      kind: "keyword",
      insertText: "FROM topic('${1:topic_name}') WHERE ${2:condition}",
      documentation: "Query messages from a topic",
    });
    expect(byLabel.get("ALERT")?.insertText).toBe("ALERT '${1:alert_name}' FROM topic('${2:topic_name}') WHERE ${3:condition}");
    expect(byLabel.get("value")?.insertText).toBe("value.");
    expect(byLabel.get("CONTAINS")?.insertText).toBe("CONTAINS '${1:text}'");
    const ts = completionItemsFor("FROM topic('x') ").find((i) => i.label === "OFFSET timestamp");
    expect(ts?.insertText).toBe("OFFSET timestamp('${1:2025-01-01T00:00:00Z}')");
  });
});

describe("markers", () => {
  it("spans ten columns from the error and puts the suggestion on a second line", () => {
    const markers = markersFor(
      [
        { line: 3, column: 5, message: "Unknown keyword 'FORM'", suggestion: "Did you mean 'FROM'?" },
        { line: 1, column: 1, message: "Expected topic" },
      ],
      8,
    );
    expect(markers).toEqual([
      { severity: 8, startLineNumber: 3, startColumn: 5, endLineNumber: 3, endColumn: 15, message: "Unknown keyword 'FORM'\nDid you mean 'FROM'?" },
      { severity: 8, startLineNumber: 1, startColumn: 1, endLineNumber: 1, endColumn: 11, message: "Expected topic" },
    ]);
  });
});
