import { describe, expect, it } from "vitest";
import { partitionFromText } from "./ConditionEditor";
import { filterDefaults, jsonPathProblem, newCondition, operatorLabel, type ConditionDefaults } from "./kinds";

describe("new conditions", () => {
  it("take the caller's defaults for each kind", () => {
    expect(newCondition("isJson", "filter-1", filterDefaults)).toEqual({ id: "filter-1", type: "isJson", label: "JSON Only", enabled: true, boolValue: true });
    expect(newCondition("jsonPath", "filter-1", filterDefaults)).toMatchObject({ label: "JSON Path", operator: "equals" });
    // A browser header filter gets no operator; another caller may give one.
    expect(newCondition("header", "filter-1", filterDefaults)).not.toHaveProperty("operator");
    const alertDefaults: ConditionDefaults = { header: { operator: "contains" } };
    expect(newCondition("header", "cond-1", alertDefaults)).toEqual({ id: "cond-1", type: "header", label: "Header", enabled: true, operator: "contains" });
  });
});

describe("editor readings", () => {
  it.each([
    [undefined, "contains"],
    ["startsWith", "starts with"],
    ["bogus", "contains"],
  ])("operator %j is shown as %j", (operator, label) => {
    expect(operatorLabel(operator)).toBe(label);
  });

  it.each([
    ["3", 3],
    ["0", 0],
    ["", undefined],
    ["-1", undefined],
    ["1.5", undefined],
    ["abc", undefined],
  ])("partition box %j sets %j", (text, partition) => {
    expect(partitionFromText(text)).toBe(partition);
  });

  it("names a JSON path text that is no condition, and only that", () => {
    const problem = (value: string) => jsonPathProblem({ id: "f", type: "jsonPath", label: "JSON Path", enabled: true, value });
    expect(problem('value.order-id = ""')).not.toBeNull();
    expect(problem("just words")).not.toBeNull();
    expect(problem('value.user.id = ""')).toBeNull();
    expect(problem("status CONTAINS 'x'")).toBeNull();
    expect(problem("")).toBeNull();
  });
});
