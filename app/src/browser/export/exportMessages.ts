// Writes the browser's messages to a file the user picks.
import type { KafkaMessage } from "../../bridge/types";
import { bridge } from "../../bridge/orvane";
import { kafkaWriteFile } from "../../bridge/commands";
import { csvHead, csvRow, exportFormats, jsonLinesRow, sqlHead, sqlInsertRow, sqlTableName, type ExportFormat } from "./writers";

export interface ExportRequest {
  messages: readonly KafkaMessage[];
  topicName: string;
  format: ExportFormat;
}

// A file of 50,000 messages takes longer than a frame to build; it is built in
// slices of about this many milliseconds so the window keeps drawing.
const SLICE_MS = 12;

const nextTask = () => new Promise<void>((resolve) => setTimeout(resolve, 0));

/** All lines of the file, built a slice at a time, joined with a final line feed. */
export async function buildExportText(
  { messages, topicName, format }: ExportRequest,
  now: Date = new Date(),
  yieldToWindow: () => Promise<void> = nextTask,
): Promise<string> {
  const table = sqlTableName(topicName);
  const head = format === "sql" ? sqlHead(topicName, messages.length, now) : format === "csv" ? [csvHead] : [];
  const row = format === "sql" ? (m: KafkaMessage) => sqlInsertRow(m, table) : format === "csv" ? csvRow : jsonLinesRow;
  const lines: string[] = head.slice();
  let sliceStart = performance.now();
  for (const m of messages) {
    lines.push(row(m));
    if (performance.now() - sliceStart > SLICE_MS) {
      await yieldToWindow();
      sliceStart = performance.now();
    }
  }
  return lines.join("\n") + "\n";
}

/**
 * Asks for a path and writes the file; false when there was nothing to write or
 * the user cancelled. A failing dialog or write rejects.
 */
export async function exportMessages(request: ExportRequest): Promise<boolean> {
  if (request.messages.length === 0) return false;
  const { extension, filterName } = exportFormats.find((f) => f.format === request.format)!;
  const path = await bridge().dialog.save({
    defaultPath: `${request.topicName}.${extension}`,
    filters: [{ name: filterName, extensions: [extension] }],
  });
  if (!path) return false;
  const text = await buildExportText(request);
  await kafkaWriteFile(path, text);
  return true;
}
