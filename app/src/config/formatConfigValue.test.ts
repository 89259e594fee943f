import { describe, expect, it } from "vitest";
import { formatBytes, formatConfigValue, formatDuration } from "./formatConfigValue";

describe("formatConfigValue", () => {
  it.each([
    ["604800000", "ms", "7d"],
    ["3600000", "ms", "1h"],
    ["1800000", "ms", "30min"],
    ["90000", "ms", "90s"],
    ["1500", "ms", "1500ms"],
    ["250", "ms", "250ms"],
    ["0", "ms", "0ms"],
    ["-1", "ms", "unlimited"],
    ["9223372036854775807", "ms", "unlimited"],
    // One below the maximum must not collapse into it (it would as a double).
    ["9223372036854775806", "ms", "9223372036854775806ms"],
    ["9223372036854775000", "ms", "9223372036854775s"],
    ["-60000", "ms", "-1min"],
    ["1.5", "ms", "1.5ms"],
    ["1073741824", "bytes", "1 GB"],
    ["1099511627776", "bytes", "1 TB"],
    ["1048576", "bytes", "1 MB"],
    ["4096", "bytes", "4 KB"],
    ["1048588", "bytes", "1048588 bytes"],
    ["1023", "bytes", "1023 bytes"],
    ["0", "bytes", "0 bytes"],
    ["-1", "bytes", "unlimited"],
    ["9223372036854775807", "bytes", "unlimited"],
    ["-2048", "bytes", "-2 KB"],
  ])("%s with unit %s reads %s", (value, unit, expected) => {
    expect(formatConfigValue(value, unit)).toBe(expected);
  });

  it.each([
    ["", "ms"],
    ["  ", "bytes"],
    ["abc", "ms"],
    ["delete", "bytes"],
    ["1e3", "ms"],
    ["12 ", "ms"],
    ["9223372036854775807", undefined],
    ["100", null],
    ["100", "seconds"],
  ])("%j with unit %s has no humanised text", (value, unit) => {
    expect(formatConfigValue(value, unit)).toBeNull();
  });
});

describe("formatDuration and formatBytes", () => {
  it("take numbers as well as texts", () => {
    expect(formatDuration(86_400_000 * 2)).toBe("2d");
    expect(formatDuration(-1)).toBe("unlimited");
    expect(formatBytes(1024 * 1024 * 5)).toBe("5 MB");
    expect(formatBytes(0)).toBe("0 bytes");
  });
});
