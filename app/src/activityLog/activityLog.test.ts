import { afterEach, describe, expect, it, vi } from "vitest";
import { createActivityLogStore } from "./store";
import {
  defaultLogFilter,
  entryCopyText,
  entryCountText,
  exportFileName,
  exportLogText,
  filterEntries,
  formatLogDateTime,
  formatLogDuration,
  formatLogTime,
  toolbarCountText,
  type ActivityLogEntry,
} from "./format";

const entry = (e: Partial<ActivityLogEntry> & Pick<ActivityLogEntry, "level" | "message">): ActivityLogEntry => ({
  id: e.message,
  timestamp: "2025-03-04T05:06:07.089Z",
  source: "orvane",
  ...e,
});

describe("activity-log store", () => {
  afterEach(() => vi.useRealTimers());

  it("stamps entries and keeps only the newest maxEntries", () => {
    const store = createActivityLogStore("orvane", 3);
    for (const n of [1, 2, 3, 4]) store.getState().addEntry({ level: "info", message: `m${n}` });
    const { entries } = store.getState();
    expect(entries.map((e) => e.message)).toEqual(["m2", "m3", "m4"]);
    expect(entries[0].source).toBe("orvane");
    expect(entries[0].id).toMatch(/^[0-9a-f-]{36}$/);
    expect(Date.parse(entries[0].timestamp)).not.toBeNaN();
  });

  it("drops the oldest entry at the 5001st by default", () => {
    const store = createActivityLogStore("orvane");
    for (let n = 1; n <= 5001; n++) store.getState().addEntry({ level: "info", message: `m${n}` });
    const { entries } = store.getState();
    expect(entries).toHaveLength(5000);
    expect(entries[0].message).toBe("m2");
  });

  it("clears entries with the selection and merges filters", () => {
    const store = createActivityLogStore("orvane");
    store.getState().addEntry({ level: "info", message: "m" });
    store.getState().selectEntry(store.getState().entries[0].id);
    store.getState().setFilter({ categories: ["api"] });
    expect(store.getState().filter).toEqual({ levels: ["info", "warning", "error"], categories: ["api"] });
    store.getState().clearEntries();
    expect(store.getState().entries).toEqual([]);
    expect(store.getState().selectedEntryId).toBeNull();
  });

  it("exports the store's entries with the current time", () => {
    vi.useFakeTimers();
    vi.setSystemTime(new Date("2025-05-06T07:08:09.010Z"));
    const store = createActivityLogStore("orvane");
    store.getState().addEntry({ level: "warning", message: "slow" });
    const text = store.getState().exportLogs();
    expect(text.split("\n").slice(1, 5)).toEqual([
      "Activity Log Export",
      "Tool: orvane",
      "Exported: 2025-05-06T07:08:09.010Z",
      "Entries: 1",
    ]);
    expect(text).toContain("[2025-05-06T07:08:09.010Z] [WARNING] slow");
  });
});

describe("filtering and counts", () => {
  const entries = [
    entry({ level: "debug", message: "Health check OK: prod", category: "health-check" }),
    entry({ level: "info", message: "list_topics completed", category: "api", details: "12 topics" }),
    entry({ level: "error", message: "connect failed", category: "api", details: "Failed to fetch METADATA" }),
    entry({ level: "warning", message: "Connection cancelled", category: "connection" }),
  ];

  it("hides debug by default but counts it", () => {
    const filter = defaultLogFilter();
    const shown = filterEntries(entries, filter, "");
    expect(shown.map((e) => e.level)).toEqual(["info", "error", "warning"]);
    expect(toolbarCountText(shown.length, entries.length, filter, "")).toBe("4");
    const withDebug = { ...filter, levels: [...filter.levels, "debug" as const] };
    expect(filterEntries(entries, withDebug, "")).toHaveLength(4);
  });

  it("searches message and details in lower case and filters by category", () => {
    const filter = defaultLogFilter();
    expect(filterEntries(entries, filter, "Metadata").map((e) => e.message)).toEqual(["connect failed"]);
    expect(filterEntries(entries, filter, "TOPICS").map((e) => e.message)).toEqual(["list_topics completed"]);
    expect(filterEntries(entries, filter, "   ")).toHaveLength(3);
    expect(filterEntries(entries, { levels: [], categories: ["connection"] }, "").map((e) => e.level)).toEqual(["warning"]);
    expect(toolbarCountText(1, 4, filter, "meta")).toBe("1 / 4");
    expect(toolbarCountText(2, 4, { levels: ["error", "warning", "info"], categories: [] }, "")).toBe("4");
    expect(toolbarCountText(2, 4, { levels: ["error"], categories: [] }, "")).toBe("2 / 4");
    expect(toolbarCountText(4, 4, { levels: ["error"], categories: [] }, "x")).toBe("4");
  });

  it("counts entries in the header", () => {
    expect([0, 1, 2].map(entryCountText)).toEqual(["0 entries", "1 entry", "2 entries"]);
  });
});

describe("formatting", () => {
  it.each([
    [0, "0ms"],
    [999, "999ms"],
    [1000, "1.00s"],
    [1500, "1.50s"],
    [61234, "61.23s"],
  ])("shows a duration of %i as %s", (ms, text) => {
    expect(formatLogDuration(ms)).toBe(text);
  });

  it("shows local times in the German form", () => {
    const iso = new Date(2025, 2, 4, 5, 6, 7, 89).toISOString();
    expect(formatLogTime(iso)).toBe("05:06:07,089");
    expect(formatLogDateTime(iso)).toBe("04.03.2025, 05:06:07,089");
  });

  it("writes the export text line by line", () => {
    const text = exportLogText(
      [
        entry({ level: "info", message: "list_topics completed", category: "api", durationMs: 12, details: "3 topics" }),
        entry({ level: "error", message: "boom", details: "a\nb" }),
        entry({ level: "debug", message: "plain", durationMs: 0 }),
      ],
      "orvane",
      "2025-03-04T10:00:00.000Z",
    );
    const rule = "=".repeat(80);
    expect(text).toBe(
      [
        rule,
        "Activity Log Export",
        "Tool: orvane",
        "Exported: 2025-03-04T10:00:00.000Z",
        "Entries: 3",
        rule,
        "",
        "[2025-03-04T05:06:07.089Z] [INFO] list_topics completed",
        "  Category: api",
        "  Duration: 12ms",
        "  Details:",
        "    3 topics",
        "",
        "[2025-03-04T05:06:07.089Z] [ERROR] boom",
        "  Details:",
        "    a",
        "    b",
        "",
        "[2025-03-04T05:06:07.089Z] [DEBUG] plain",
        "  Duration: 0ms",
        "",
        rule,
        "End of Export",
        rule,
      ].join("\n"),
    );
  });

  it("names the export file after the tool and the time", () => {
    expect(exportFileName("orvane", "2025-03-04T10:11:12.345Z")).toBe("activity-log-orvane-2025-03-04T10-11-12-345Z.txt");
  });

  it("copies an entry's details with German level names", () => {
    const iso = new Date(2025, 2, 4, 5, 6, 7, 89).toISOString();
    expect(entryCopyText(entry({ timestamp: iso, level: "error", message: "boom", category: "api", durationMs: 1500, details: "x\ny" }))).toBe(
      ["Timestamp: 04.03.2025, 05:06:07,089", "Level: Fehler", "Message: boom", "Category: api", "Duration: 1.50s", "", "Details:", "x\ny"].join("\n"),
    );
    expect(entryCopyText(entry({ timestamp: iso, level: "warning", message: "w" }))).toBe(
      ["Timestamp: 04.03.2025, 05:06:07,089", "Level: Warnung", "Message: w"].join("\n"),
    );
  });
});
