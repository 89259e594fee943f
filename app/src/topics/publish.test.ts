import { describe, expect, it } from "vitest";
import { buildPublishRequest, formatJsonValue, publishLogDetails, type PublishForm } from "./publish";

const form = (over: Partial<PublishForm>): PublishForm => ({ key: "", value: "v", headers: [], partition: "", ...over });

describe("buildPublishRequest", () => {
  it("leaves out an empty key and partition, drops header rows without key", () => {
    const request = buildPublishRequest("t", form({ headers: [{ key: "", value: "lost" }, { key: "a", value: "" }] }));
    expect(request).toEqual({ topicName: "t", value: "v", headers: [{ key: "a", value: "" }] });
    expect("key" in request || "partition" in request).toBe(false);
  });

  it("sends header values as typed text, also beyond Latin-1", () => {
    const request = buildPublishRequest("t", form({ key: "k1", partition: "1", headers: [{ key: "trace", value: "abc" }, { key: "who", value: "Zoë ✓" }] }));
    expect(request).toEqual({
      topicName: "t",
      key: "k1",
      value: "v",
      partition: 1,
      headers: [
        { key: "trace", value: "abc" },
        { key: "who", value: "Zoë ✓" },
      ],
    });
  });

  it("refuses a partition box that is not a whole number instead of letting the producer choose", () => {
    for (const bad of ["abc", "1.5", "2x"]) expect(() => buildPublishRequest("t", form({ partition: bad }))).toThrow(/Invalid partition/);
    expect(buildPublishRequest("t", form({ partition: "0" })).partition).toBe(0);
  });
});

describe("formatJsonValue", () => {
  it("keeps integers beyond 2^53 exactly and ignores text that is not JSON", () => {
    expect(formatJsonValue('{"id":9223372036854775807,"a":1}')).toBe('{\n  "id": 9223372036854775807,\n  "a": 1\n}');
    expect(formatJsonValue("not json")).toBeNull();
  });
});

describe("publishLogDetails", () => {
  it.each([
    [form({ key: "", value: "x" }), "Key: (none)\nValue: x"],
    [form({ key: "k", value: "a".repeat(50) }), `Key: k\nValue: ${"a".repeat(50)}`],
    [form({ key: "k", value: "b".repeat(60) }), `Key: k\nValue: ${"b".repeat(50)}...`],
  ])("%#", (f, expected) => {
    expect(publishLogDetails(f)).toBe(expected);
  });
});
