import { describe, expect, it } from "vitest";
import type { ConfigEntry } from "../bridge/types";
import { changedInGroup, configChanges, configInfoLine, groupConfigs, withEdit, withoutEdit } from "./configChanges";

const entry = (name: string, value: string, isDefault = true): ConfigEntry => ({ name, value, isDefault });

const configs = [
  entry("segment.ms", "604800000"),
  entry("message.downconversion.enable", "true"),
  entry("retention.ms", "604800000", false),
  entry("cleanup.policy", "delete"),
  entry("constructor", "x"),
  entry("segment.bytes", "1073741824"),
];

describe("configChanges", () => {
  it("lists differing edits of loaded settings in the order first edited", () => {
    let edits = new Map<string, string>();
    edits = withEdit(edits, "retention.ms", "1");
    edits = withEdit(edits, "cleanup.policy", "compact");
    edits = withEdit(edits, "no.such.setting", "5");
    edits = withEdit(edits, "retention.ms", "3600000");
    expect(configChanges(configs, edits)).toEqual([
      { key: "retention.ms", oldValue: "604800000", newValue: "3600000" },
      { key: "cleanup.policy", oldValue: "delete", newValue: "compact" },
    ]);
  });

  it("drops an edit typed back to the current value, and the group count follows", () => {
    const groups = groupConfigs(configs);
    const retention = groups.find((g) => g.id === "retention")!;
    let edits = withEdit(new Map(), "retention.ms", "3600000");
    edits = withEdit(edits, "cleanup.policy", "compact");
    expect(changedInGroup(retention, edits)).toBe(2);
    edits = withEdit(edits, "retention.ms", "604800000");
    expect(configChanges(configs, edits).map((c) => c.key)).toEqual(["cleanup.policy"]);
    expect(changedInGroup(retention, edits)).toBe(1);
    expect(configChanges(configs, withoutEdit(edits, "cleanup.policy"))).toEqual([]);
  });

  it("treats an empty text as a change, never as zero or as no edit", () => {
    const edits = withEdit(new Map(), "segment.ms", "");
    expect(configChanges(configs, edits)).toEqual([{ key: "segment.ms", oldValue: "604800000", newValue: "" }]);
  });
});

describe("groupConfigs", () => {
  it("orders groups by the catalogue, keeps list order inside, puts unknown settings in Other last", () => {
    expect(groupConfigs(configs).map((g) => [g.label, g.entries.map((e) => e.name)])).toEqual([
      ["Retention & Cleanup", ["retention.ms", "cleanup.policy"]],
      ["Segments", ["segment.ms", "segment.bytes"]],
      ["Other", ["message.downconversion.enable", "constructor"]],
    ]);
  });
});

describe("configInfoLine", () => {
  it.each([
    ["retention.ms", "Type: long (ms) | Default: 604800000 | Valid: -1, or positive value"],
    ["retention.bytes", "Type: long (bytes) | Default: -1"],
    ["cleanup.policy", "Type: list | Default: delete | Valid: compact, delete"],
    ["message.downconversion.enable", null],
    ["toString", null],
  ])("%s", (name, expected) => {
    expect(configInfoLine(name)).toBe(expected);
  });
});
