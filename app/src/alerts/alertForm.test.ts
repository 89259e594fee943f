import { describe, expect, it } from "vitest";
import type { AlertCondition, AlertDefinition } from "../query/types";
import { canSave, initialForm, isConditionComplete, newAlertCondition } from "./alertForm";

const c = (fields: Partial<AlertCondition>): AlertCondition => ({ id: "cond-1", type: "text", label: "Text", enabled: true, ...fields });

describe("isConditionComplete", () => {
  it.each([
    ["text with a value", { type: "text", value: "ERROR" }, true],
    ["text of blanks", { type: "text", value: "   " }, false],
    ["text without a value", { type: "text" }, false],
    ["key with a value", { type: "key", value: "order-" }, true],
    ["key without a value", { type: "key", value: "" }, false],
    ["a JSON path condition", { type: "jsonPath", value: "value.status = 'error'" }, true],
    // Such a path lets every message through.
    ["a JSON path that is no condition", { type: "jsonPath", value: "hello" }, false],
    ["partition 0", { type: "partition", partition: 0 }, true],
    ["no partition", { type: "partition" }, false],
    ["JSON only", { type: "isJson", boolValue: false }, true],
    ["header with a key and no value", { type: "header", headerKey: "trace" }, true],
    ["header with a value and no key", { type: "header", headerKey: " ", headerValue: "x" }, false],
  ] as const)("%s: %s", (_, fields, complete) => {
    expect(isConditionComplete(c(fields as Partial<AlertCondition>))).toBe(complete);
  });
});

describe("the alert form", () => {
  const named = { name: " Errors ", topic: "orders", startFrom: "latest" as const };

  it("saves only when every condition is complete", () => {
    const emptyText = c({ type: "text", value: "" });
    const jsonOnly = c({ id: "cond-2", type: "isJson", boolValue: true });
    expect(canSave({ ...named, conditions: [] })).toBe(false);
    expect(canSave({ ...named, conditions: [emptyText] })).toBe(false);
    // A complete condition beside an empty one is not enough: the empty one would pass every message.
    expect(canSave({ ...named, conditions: [emptyText, jsonOnly] })).toBe(false);
    expect(canSave({ ...named, conditions: [{ ...emptyText, value: "x" }, jsonOnly] })).toBe(true);
    expect(canSave({ ...named, name: "  ", conditions: [jsonOnly] })).toBe(false);
    expect(canSave({ ...named, topic: null, conditions: [jsonOnly] })).toBe(false);
  });

  it("starts new conditions with the builder's own defaults", () => {
    expect(newAlertCondition("header")).toMatchObject({ type: "header", label: "Header", enabled: true, operator: "contains" });
    expect(newAlertCondition("isJson")).toMatchObject({ label: "JSON Only", boolValue: true });
    expect(newAlertCondition("jsonPath").operator).toBeUndefined();
    expect(newAlertCondition("text").id).toMatch(/^cond-\d+-[0-9a-z]{5}$/);
  });

  it("opens on an edited alert with its start position", () => {
    const d = { name: "a", topicName: "t", conditions: [c({ value: "x" })], offset: "earliest" } as AlertDefinition;
    expect(initialForm(d)).toMatchObject({ name: "a", topic: "t", startFrom: "earliest", conditions: d.conditions });
    expect(initialForm({ ...d, offset: { timestamp: "2026-01-01T00:00:00Z" } }).startFrom).toBe("latest");
    expect(initialForm(null)).toEqual({ name: "", topic: null, startFrom: "latest", conditions: [] });
  });
});
