import { describe, expect, it } from "vitest";
import { germanDateTime, relativeTime } from "./relativeTime";

describe("relativeTime", () => {
  const now = Date.parse("2026-12-16T12:00:00.000Z");
  const ago = (ms: number) => new Date(now - ms).toISOString();
  const far = () => "FAR";
  const MIN = 60000;

  it.each([
    [0, "just now"],
    [59 * 1000, "just now"],
    [MIN, "1m ago"],
    [59 * MIN + 59000, "59m ago"],
    [90 * MIN, "1h ago"],
    [23 * 60 * MIN + 59 * MIN, "23h ago"],
    [24 * 60 * MIN, "1d ago"],
    [3 * 24 * 60 * MIN, "3d ago"],
    [7 * 24 * 60 * MIN - MIN, "6d ago"],
    [7 * 24 * 60 * MIN, "FAR"],
    [10 * 24 * 60 * MIN, "FAR"],
    // A clock that runs behind the recorded time shows no negative age.
    [-5 * MIN, "just now"],
  ])("%i ms ago reads %s", (ms, text) => {
    expect(relativeTime(ago(ms), now, far)).toBe(text);
  });

  it("shows a time that is no date as given", () => {
    expect(relativeTime("yesterday-ish", now, far)).toBe("yesterday-ish");
  });

  it("writes the full date in the German form", () => {
    expect(germanDateTime(new Date(2026, 0, 5, 7, 3))).toBe("05.01.2026, 07:03");
  });
});
