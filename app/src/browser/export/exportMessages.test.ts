import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import { fakeBridge } from "../../connection/testBridge";
import { makeMessage } from "../../query/testMessages";
import { exportMessages, exportPieces, type ExportRequest } from "./exportMessages";
import { toCsv, toJsonLines, toSqlInserts } from "./writers";

function bridgeWithDialog(save: (options: unknown) => Promise<string | null>, write: (args: Record<string, unknown>) => unknown = () => null) {
  const fake = fakeBridge({ kafka_write_file: write });
  const dialogSave = vi.fn(save);
  (window as unknown as { orvane: { dialog: unknown } }).orvane.dialog = { save: dialogSave };
  return { ...fake, dialogSave };
}

// The export waits for frames between its slices.
beforeEach(() => vi.stubGlobal("requestAnimationFrame", (draw: () => void) => setTimeout(draw, 0)));
afterEach(() => vi.unstubAllGlobals());

const messages = [makeMessage({ key: "a", value: '{"n": 1}' }), makeMessage({ offset: 1, value: "x" })];

describe("exportMessages", () => {
  it("proposes the topic name with the format's extension and writes the writer's text to the chosen path", async () => {
    const b = bridgeWithDialog(async () => "/tmp/out/orders.csv");
    await expect(exportMessages({ messages, topicName: "orders", format: "csv" })).resolves.toBe(true);
    expect(b.dialogSave).toHaveBeenCalledWith({ defaultPath: "orders.csv", filters: [{ name: "CSV", extensions: ["csv"] }] });
    expect(b.argsOf("kafka_write_file")).toEqual([{ path: "/tmp/out/orders.csv", content: toCsv(messages) }]);
  });

  it("does nothing for an empty list and writes nothing when the dialog is cancelled", async () => {
    const b = bridgeWithDialog(async () => null);
    await expect(exportMessages({ messages: [], topicName: "orders", format: "sql" })).resolves.toBe(false);
    expect(b.dialogSave).not.toHaveBeenCalled();
    await expect(exportMessages({ messages, topicName: "orders", format: "sql" })).resolves.toBe(false);
    expect(b.dialogSave).toHaveBeenCalledWith({ defaultPath: "orders.sql", filters: [{ name: "SQL", extensions: ["sql"] }] });
    expect(b.count("kafka_write_file")).toBe(0);
  });

  it("passes a failing write on to the caller", async () => {
    bridgeWithDialog(
      async () => "/nope/x.jsonl",
      () => {
        throw { code: "IO_ERROR", message: "Failed to create directory: /nope" };
      },
    );
    await expect(exportMessages({ messages, topicName: "t", format: "jsonl" })).rejects.toMatchObject({ message: "Failed to create directory: /nope" });
  });
});

describe("exportPieces", () => {
  const join = async (request: ExportRequest, now: Date, yieldToWindow: () => Promise<void>) => {
    const pieces: string[] = [];
    for await (const piece of exportPieces(request, now, yieldToWindow, 1000)) pieces.push(piece);
    for (const piece of pieces) expect(piece.endsWith("\n")).toBe(true);
    expect(pieces.length).toBeGreaterThan(5);
    return pieces.join("");
  };

  it("gives the writers' text whatever the slicing and the pieces", async () => {
    const many = Array.from({ length: 300 }, (_, i) => makeMessage({ offset: i, key: `k${i}`, value: `{"i": ${i}}` }));
    const now = new Date("2024-05-01T00:00:00.000Z");
    let yields = 0;
    // A clock that runs out at every message forces a yield after each row.
    let t = 0;
    vi.spyOn(performance, "now").mockImplementation(() => (t += 100));
    const yieldOnce = async () => void yields++;
    expect(await join({ messages: many, topicName: "t", format: "sql" }, now, yieldOnce)).toBe(toSqlInserts(many, "t", now));
    expect(await join({ messages: many, topicName: "t", format: "csv" }, now, yieldOnce)).toBe(toCsv(many));
    expect(await join({ messages: many, topicName: "t", format: "jsonl" }, now, yieldOnce)).toBe(toJsonLines(many));
    expect(yields).toBeGreaterThanOrEqual(900);
    vi.restoreAllMocks();
  });
});

describe("exportMessages in pieces", () => {
  // About 6 MB: more than one piece.
  const big = Array.from({ length: 6 }, (_, i) => makeMessage({ offset: i, value: `${i}`.repeat(1_000_000) }));

  it("sends a large file piece by piece and has the last call put it in place", async () => {
    const b = bridgeWithDialog(async () => "/tmp/out/big.jsonl");
    await expect(exportMessages({ messages: big, topicName: "t", format: "jsonl" })).resolves.toBe(true);
    const calls = b.argsOf("kafka_write_file") as { path: string; content: string; piece: string }[];
    const steps = calls.map((c) => c.piece);
    expect(steps[0]).toBe("first");
    expect(steps.slice(1, -1).every((p) => p === "next")).toBe(true);
    expect(steps.length).toBeGreaterThan(2);
    expect(calls.at(-1)).toEqual({ path: "/tmp/out/big.jsonl", content: "", piece: "last" });
    expect(calls.every((c) => c.path === "/tmp/out/big.jsonl")).toBe(true);
    expect(calls.map((c) => c.content).join("")).toBe(toJsonLines(big));
  });

  it.each(["first", "next", "last"])("drops the gathered pieces when the %s piece fails and passes the failure on", async (failing) => {
    const b = bridgeWithDialog(
      async () => "/tmp/out/big.csv",
      (args) => {
        if (args.piece === failing) throw { code: "INTERNAL_ERROR", message: "Failed to write file: No space left on device" };
        return null;
      },
    );
    await expect(exportMessages({ messages: big, topicName: "t", format: "csv" })).rejects.toMatchObject({
      message: "Failed to write file: No space left on device",
    });
    const steps = b.argsOf("kafka_write_file").map((c) => c.piece);
    expect(steps.filter((p) => p === failing)).toHaveLength(1);
    expect(steps.at(-1)).toBe("discard");
    if (failing !== "last") expect(steps).not.toContain("last");
  });
});
