import { describe, expect, it } from "vitest";
import { parseMaxMessages, partitionLabel, shownMode, togglePartition } from "./controlBar";

describe("control bar rules", () => {
  it.each([
    ["0", null],
    ["-5", null],
    ["abc", null],
    ["", null],
    ["12abc", 12],
    ["1000", 1000],
  ])("the Max box reads %j as %j", (text, value) => expect(parseMaxMessages(text)).toBe(value));

  it("chooses partitions: all, one, several sorted, and back to all when the last goes", () => {
    let choice = togglePartition("all", 3);
    expect(choice).toEqual([3]);
    choice = togglePartition(choice, 1);
    expect(partitionLabel(choice)).toBe("1, 3");
    choice = togglePartition(togglePartition(choice, 3), 1);
    expect(choice).toBe("all");
    expect(partitionLabel(choice)).toBe("All");
  });

  it("shows an offset start as Latest", () => {
    expect(shownMode({ type: "offset", partition: 0, offset: 5 })).toBe("end");
    expect(shownMode({ type: "timestamp", timestamp: "" })).toBe("timestamp");
  });
});
