import { bridge } from "../bridge/orvane";
import { kafkaWriteFile } from "../bridge/commands";
import { exportFileName, exportLogText, type ActivityLogEntry } from "./format";

/**
 * Saves the export text under a path the user picks; the shell has no web
 * downloads, so the file name is offered in the save dialog instead.
 */
export async function exportActivityLog(entries: ActivityLogEntry[], toolId: string): Promise<void> {
  const now = new Date().toISOString();
  const text = exportLogText(entries, toolId, now);
  try {
    const path = await bridge().dialog.save({ defaultPath: exportFileName(toolId, now), filters: [{ name: "Text", extensions: ["txt"] }] });
    if (!path) return;
    await kafkaWriteFile(path, text);
  } catch (e) {
    console.error("Failed to export activity log:", e);
  }
}
