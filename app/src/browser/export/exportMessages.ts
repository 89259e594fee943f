// Writes the browser's messages to a file the user picks.
import type { KafkaMessage } from "../../bridge/types";
import { bridge } from "../../bridge/orvane";
import { kafkaWriteFile, type WritePiece } from "../../bridge/commands";
import { csvHead, csvRow, exportFormats, joinLines, jsonLinesRow, sqlHead, sqlInsertRow, sqlTableName, type ExportFormat } from "./writers";

export interface ExportRequest {
  messages: readonly KafkaMessage[];
  topicName: string;
  format: ExportFormat;
}

// A file of 50,000 messages takes longer than a frame to build; it is built in
// slices of about this many milliseconds so the window keeps drawing.
const SLICE_MS = 20;
// WebKit runs back-to-back tasks without drawing in between for 150 ms and
// more; after this long without a frame the export waits for one.
const FRAME_MS = 50;

// A message-channel task is not clamped like a nested zero timeout.
const nextTask = () =>
  new Promise<void>((resolve) => {
    const channel = new MessageChannel();
    channel.port1.onmessage = () => resolve();
    channel.port2.postMessage(null);
  });

const nextFrame = () => new Promise<void>((resolve) => requestAnimationFrame(() => resolve()));

/** Yields to the window between slices, letting it draw at least every FRAME_MS. */
function windowYielder(): () => Promise<void> {
  let drawn = performance.now();
  return async () => {
    if (performance.now() - drawn > FRAME_MS) {
      await nextFrame();
      drawn = performance.now();
    }
    // After the frame's callbacks, so that it is painted before the next slice.
    await nextTask();
  };
}

// One transfer of a whole 60 MB file holds the window for a second; pieces of
// this many characters are sent one after the other instead. Larger pieces
// hold the window longer in the shell without saving time.
const PIECE_CHARS = 2 * 1024 * 1024;

/**
 * The file's text in pieces of whole lines, each ending with its line feed and
 * about `pieceChars` long, built a slice at a time.
 */
export async function* exportPieces(
  { messages, topicName, format }: ExportRequest,
  now: Date = new Date(),
  yieldToWindow: () => Promise<void> = windowYielder(),
  pieceChars = PIECE_CHARS,
): AsyncGenerator<string> {
  const table = sqlTableName(topicName);
  const head = format === "sql" ? sqlHead(topicName, messages.length, now) : format === "csv" ? [csvHead] : [];
  const row = format === "sql" ? (m: KafkaMessage) => sqlInsertRow(m, table) : format === "csv" ? csvRow : jsonLinesRow;
  let lines: string[] = head.slice();
  let chars = 0;
  let sliceStart = performance.now();
  for (const m of messages) {
    const line = row(m);
    lines.push(line);
    chars += line.length + 1;
    if (chars >= pieceChars) {
      yield joinLines(lines);
      lines = [];
      chars = 0;
    }
    if (performance.now() - sliceStart > SLICE_MS) {
      await yieldToWindow();
      sliceStart = performance.now();
    }
  }
  if (lines.length > 0) yield joinLines(lines);
}

// A rejection is taken up when the piece is awaited, possibly after the next
// piece has been built; this keeps it from being reported as unhandled first.
function send(path: string, content: string, piece: WritePiece) {
  const sent = kafkaWriteFile(path, content, piece);
  sent.catch(() => undefined);
  return sent;
}

/**
 * Sends the pieces in order, building each while the one before travels. The
 * backend gathers them beside the path and moves the file into place after the
 * last, so a failed export never leaves part of a file under the chosen name.
 */
async function writeInPieces(path: string, first: string, rest: AsyncIterator<string>): Promise<void> {
  let sent = send(path, first, "first");
  try {
    for (let next = await rest.next(); !next.done; next = await rest.next()) {
      await sent;
      sent = send(path, next.value, "next");
    }
    await sent;
    await kafkaWriteFile(path, "", "last");
  } catch (e) {
    // A piece still on its way must land before the gathered file is dropped.
    await sent.catch(() => undefined);
    await kafkaWriteFile(path, "", "discard").catch(() => undefined);
    throw e;
  }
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
  // The closed menu and the busy button are drawn before the work starts.
  await nextFrame();
  await nextTask();
  const pieces = exportPieces(request);
  const first = await pieces.next();
  const text = first.done ? "" : first.value;
  // Only the end of the file makes a short piece: a small file goes in one call.
  if (text.length < PIECE_CHARS) await kafkaWriteFile(path, text);
  else await writeInPieces(path, text, pieces);
  return true;
}
