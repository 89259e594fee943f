import { afterEach, describe, expect, it, vi } from "vitest";
import { fakeBridge } from "../../connection/testBridge";
import { makeMessage } from "../../query/testMessages";
import { buildExportText, exportMessages } from "./exportMessages";
import { toCsv, toJsonLines, toSqlInserts } from "./writers";

function bridgeWithDialog(save: (options: unknown) => Promise<string | null>, write: (args: Record<string, unknown>) => unknown = () => null) {
  const fake = fakeBridge({ kafka_write_file: write });
  const dialogSave = vi.fn(save);
  (window as unknown as { orvane: { dialog: unknown } }).orvane.dialog = { save: dialogSave };
  return { ...fake, dialogSave };
}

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

describe("buildExportText", () => {
  it("gives the writers' text whatever the slicing", async () => {
    const many = Array.from({ length: 300 }, (_, i) => makeMessage({ offset: i, key: `k${i}`, value: `{"i": ${i}}` }));
    const now = new Date("2024-05-01T00:00:00.000Z");
    let yields = 0;
    // A clock that runs out at every message forces a yield after each row.
    let t = 0;
    vi.spyOn(performance, "now").mockImplementation(() => (t += 100));
    const yieldOnce = async () => void yields++;
    expect(await buildExportText({ messages: many, topicName: "t", format: "sql" }, now, yieldOnce)).toBe(toSqlInserts(many, "t", now));
    expect(await buildExportText({ messages: many, topicName: "t", format: "csv" }, now, yieldOnce)).toBe(toCsv(many));
    expect(await buildExportText({ messages: many, topicName: "t", format: "jsonl" }, now, yieldOnce)).toBe(toJsonLines(many));
    expect(yields).toBeGreaterThanOrEqual(900);
    vi.restoreAllMocks();
  });
});
