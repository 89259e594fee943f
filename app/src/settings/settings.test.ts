import { describe, expect, it } from "vitest";
import { readSettings } from "./settingsStore";
import { parseThemeMode, resolveTheme } from "./theme";

describe("readSettings", () => {
  it.each([
    ["nothing stored", null, 30, 3],
    ["both values", '{"state":{"healthCheckIntervalSeconds":10,"maxReconnectAttempts":5},"version":0}', 10, 5],
    ["the interval switched off", '{"state":{"healthCheckIntervalSeconds":0},"version":0}', 0, 3],
    ["another version", '{"state":{"healthCheckIntervalSeconds":5},"version":1}', 30, 3],
    ["no version", '{"state":{"healthCheckIntervalSeconds":5}}', 30, 3],
    ["text that is no JSON", "{oops", 30, 3],
    ["JSON null", "null", 30, 3],
    ["a state that is no object", '{"state":7,"version":0}', 30, 3],
    ["values of the wrong kind", '{"state":{"healthCheckIntervalSeconds":"10","maxReconnectAttempts":2.5},"version":0}', 30, 3],
    ["a negative interval", '{"state":{"healthCheckIntervalSeconds":-1},"version":0}', -1, 3],
  ])("with %s", (_name, text, interval, attempts) => {
    expect(readSettings(text)).toEqual({ healthCheckIntervalSeconds: interval, maxReconnectAttempts: attempts });
  });
});

describe("theme mode", () => {
  it.each([
    [null, "system"],
    ['"dark"', "dark"],
    ['"light"', "light"],
    ['"system"', "system"],
    ["dark", "system"],
    ['"purple"', "system"],
    ["42", "system"],
  ])("reads %s as %s", (text, mode) => {
    expect(parseThemeMode(text)).toBe(mode);
  });

  it("resolves system from the scheme at the time of asking", () => {
    expect(resolveTheme("system", () => true)).toBe("dark");
    expect(resolveTheme("system", () => false)).toBe("light");
    expect(resolveTheme("light", () => true)).toBe("light");
    expect(resolveTheme("dark", () => false)).toBe("dark");
  });
});
