import { describe, expect, it } from "vitest";
import type { KafkaMessage } from "../bridge/types";
import { msg } from "../testing/messages";
import { formatSize, formatTime, valueDisplay, valuePreview, wholeMessageText } from "./messageText";

const json = (value: string): KafkaMessage => ({ ...msg(7), value, valueFormat: "json" });

describe("message texts", () => {
  it.each([
    [0, "0 B"],
    [1023, "1023 B"],
    [1024, "1.0 KB"],
    [1536, "1.5 KB"],
    [1048576, "1.0 MB"],
  ])("formatSize(%i) is %s", (bytes, text) => expect(formatSize(bytes)).toBe(text));

  it("formats times as local clock time with milliseconds, and leaves non-dates alone", () => {
    const d = new Date(2024, 4, 1, 9, 3, 7, 45);
    expect(formatTime(d.toISOString())).toBe("09:03:07,045");
    const whole = new Date(2024, 4, 1, 14, 0, 5);
    expect(formatTime(whole.toISOString().replace(".000Z", "Z"))).toBe("14:00:05,000");
    expect(formatTime("not a time")).toBe("not a time");
  });

  it("keeps numbers exactly as the message wrote them in the expanded value and the whole-message copy", () => {
    const value = '{"id":9007199254740993,"price":1.50,"n":1e3,"s":"x"}';
    const shown = valueDisplay(json(value));
    expect(shown.isJson).toBe(true);
    expect(shown.text).toBe('{\n  "id": 9007199254740993,\n  "price": 1.50,\n  "n": 1e3,\n  "s": "x"\n}');
    const whole = wholeMessageText({ ...json(value), key: "k1" });
    expect(whole).toContain('"id": 9007199254740993');
    expect(whole).toContain('"price": 1.50');
    expect(JSON.parse(whole).value.s).toBe("x");
  });

  it("copies the whole message with the later of two same-named headers and without absent parts", () => {
    const m: KafkaMessage = { ...msg(3), headers: [{ key: "a", value: "1" }, { key: "b", value: "x" }, { key: "a", value: "2" }] };
    expect(JSON.parse(wholeMessageText(m))).toEqual({
      topic: "orders",
      partition: 0,
      offset: 3,
      timestamp: m.timestamp,
      value: "v3",
      headers: { a: "2", b: "x" },
    });
    const bare = JSON.parse(wholeMessageText(msg(4)));
    expect(Object.keys(bare)).toEqual(["topic", "partition", "offset", "timestamp", "value"]);
  });

  it("shows a text value and a JSON-looking text value as written, and cuts long previews", () => {
    expect(valueDisplay({ ...msg(1), value: '{"a":1}' })).toEqual({ isJson: false, text: '{"a":1}' });
    expect(valueDisplay(json("{broken"))).toEqual({ isJson: false, text: "{broken" });
    expect(valuePreview("x".repeat(121))).toBe("x".repeat(120) + "...");
    expect(valuePreview("x".repeat(120))).toBe("x".repeat(120));
  });
});
