import { describe, expect, it } from "vitest";
import type { MessageFilter } from "../../query/types";
import { matchesFilter } from "../../query/filters";
import { makeMessage } from "../../query/testMessages";
import { chipText, filterFromColumn } from "./chipText";

const f = (fields: Partial<MessageFilter>): MessageFilter => ({ id: "filter-1", type: "text", label: "Text", enabled: true, ...fields });

describe("chipText", () => {
  it.each<[Partial<MessageFilter>, string]>([
    [{ type: "text" }, "Text"],
    [{ type: "text", value: "err.*", operator: "regex" }, "/err.*/"],
    [{ type: "text", value: "x", operator: "equals" }, "= x"],
    [{ type: "text", value: "x", operator: "contains" }, "x"],
    [{ type: "key", value: "" }, "Key"],
    [{ type: "key", value: "k.*", operator: "regex" }, "Key: /k.*/"],
    [{ type: "key", value: "k", operator: "equals" }, "Key = k"],
    [{ type: "key", value: "k", operator: "startsWith" }, "Key: k"],
    [{ type: "jsonPath" }, "JSON Path"],
    [{ type: "jsonPath", value: "user.id = 3" }, "user.id = 3"],
    [{ type: "partition", partition: 0 }, "P0"],
    [{ type: "partition" }, "Partition"],
    [{ type: "header" }, "Header"],
    [{ type: "header", headerKey: "trace" }, "H: trace"],
    [{ type: "header", headerKey: "trace", headerValue: "1" }, "H: trace = 1"],
    [{ type: "isJson", boolValue: true }, "JSON"],
    [{ type: "isJson", boolValue: false }, "Non-JSON"],
    [{ type: "other" as MessageFilter["type"] }, "Filter"],
  ])("%j reads %j", (fields, text) => {
    expect(chipText(f(fields))).toBe(text);
  });
});

describe("filterFromColumn", () => {
  it("compares a JSON path column's field with the empty text, and matches a header column's key", () => {
    const json = filterFromColumn({ type: "jsonPath", expression: "user.id" }, "filter-9");
    expect(json).toEqual({ id: "filter-9", type: "jsonPath", label: "JSON Path", enabled: true, value: 'value.user.id = ""', operator: "equals" });
    expect(matchesFilter(makeMessage({ value: '{"user":{"id":""}}' }), json)).toBe(true);
    expect(matchesFilter(makeMessage({ value: '{"user":{"id":"7"}}' }), json)).toBe(false);
    expect(filterFromColumn({ type: "header", expression: "trace" }, "filter-9")).toEqual({
      id: "filter-9",
      type: "header",
      label: "Header",
      enabled: true,
      headerKey: "trace",
    });
  });
});
