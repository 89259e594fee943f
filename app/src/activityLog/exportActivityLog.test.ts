import { afterEach, describe, expect, it, vi } from "vitest";
import { exportActivityLog } from "./exportActivityLog";
import type { ActivityLogEntry } from "./format";

describe("exportActivityLog", () => {
  const entries: ActivityLogEntry[] = [
    { id: "1", timestamp: "2025-01-01T00:00:00.000Z", source: "orvane", level: "info", message: "list_topics completed" },
  ];
  afterEach(() => {
    vi.useRealTimers();
    vi.unstubAllGlobals();
    vi.restoreAllMocks();
  });

  function shell(savedPath: string | null) {
    const save = vi.fn().mockResolvedValue(savedPath);
    const invoke = vi.fn().mockResolvedValue(null);
    vi.stubGlobal("window", { orvane: { invoke, dialog: { save } } });
    return { save, invoke };
  }

  it("offers the export's file name in the save dialog and writes the text there", async () => {
    vi.useFakeTimers();
    vi.setSystemTime(new Date("2025-05-06T07:08:09.010Z"));
    const { save, invoke } = shell("/home/u/log.txt");
    await exportActivityLog(entries, "orvane");
    expect(save).toHaveBeenCalledWith({
      defaultPath: "activity-log-orvane-2025-05-06T07-08-09-010Z.txt",
      filters: [{ name: "Text", extensions: ["txt"] }],
    });
    expect(invoke).toHaveBeenCalledTimes(1);
    const [command, args] = invoke.mock.calls[0];
    expect(command).toBe("kafka_write_file");
    expect(args.path).toBe("/home/u/log.txt");
    expect(args.content).toContain("Exported: 2025-05-06T07:08:09.010Z\nEntries: 1");
    expect(args.content).toContain("[2025-01-01T00:00:00.000Z] [INFO] list_topics completed");
  });

  it("writes nothing when the dialog is cancelled, and only logs a failed write", async () => {
    const cancelled = shell(null);
    await exportActivityLog(entries, "orvane");
    expect(cancelled.invoke).not.toHaveBeenCalled();

    const failing = shell("/x.txt");
    failing.invoke.mockRejectedValue({ code: "IO_ERROR", message: "denied" });
    const console_ = vi.spyOn(console, "error").mockImplementation(() => {});
    await expect(exportActivityLog(entries, "orvane")).resolves.toBeUndefined();
    expect(console_).toHaveBeenCalledWith("Failed to export activity log:", { code: "IO_ERROR", message: "denied" });
  });
});
