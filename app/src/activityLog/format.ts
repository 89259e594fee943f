import type { LogLevel } from "../bridge/types";

export interface ActivityLogEntry {
  id: string;
  timestamp: string;
  source: string;
  level: LogLevel;
  message: string;
  category?: string;
  details?: string;
  durationMs?: number;
}

export interface ActivityLogFilter {
  levels: LogLevel[];
  categories: string[];
}

export const LOG_LEVELS: LogLevel[] = ["debug", "info", "warning", "error"];

export const DEFAULT_LEVELS: LogLevel[] = ["info", "warning", "error"];

export const defaultLogFilter = (): ActivityLogFilter => ({ levels: [...DEFAULT_LEVELS], categories: [] });

export const levelColors: Record<LogLevel, string> = {
  debug: "#8b5cf6",
  info: "#3b82f6",
  warning: "#f59e0b",
  error: "#ef4444",
};

export const germanLevelNames: Record<LogLevel, string> = {
  debug: "Debug",
  info: "Information",
  warning: "Warnung",
  error: "Fehler",
};

/** Labels of the level toggles in the toolbar. */
export const levelLabels: Record<LogLevel, string> = {
  debug: "Debug",
  info: "Info",
  warning: "Warning",
  error: "Error",
};

const pad = (n: number, width = 2) => String(n).padStart(width, "0");

/** Time of a row, "14:03:07,123". */
export function formatLogTime(iso: string): string {
  const d = new Date(iso);
  return `${pad(d.getHours())}:${pad(d.getMinutes())}:${pad(d.getSeconds())},${pad(d.getMilliseconds(), 3)}`;
}

/** Date and time of the details pane, "17.12.2025, 14:03:07,123". */
export function formatLogDateTime(iso: string): string {
  const d = new Date(iso);
  return `${pad(d.getDate())}.${pad(d.getMonth() + 1)}.${d.getFullYear()}, ${formatLogTime(iso)}`;
}

export function formatLogDuration(ms: number): string {
  return ms < 1000 ? `${ms}ms` : `${(ms / 1000).toFixed(2)}s`;
}

/** The entries the panel lists for a filter and a search text. */
export function filterEntries(entries: ActivityLogEntry[], filter: ActivityLogFilter, search: string): ActivityLogEntry[] {
  const needle = search.trim() === "" ? null : search.toLowerCase();
  return entries.filter((e) => {
    if (filter.levels.length > 0 && !filter.levels.includes(e.level)) return false;
    if (filter.categories.length > 0 && !filter.categories.includes(e.category ?? "")) return false;
    if (needle !== null) {
      const inMessage = e.message.toLowerCase().includes(needle);
      const inDetails = e.details !== undefined && e.details.toLowerCase().includes(needle);
      if (!inMessage && !inDetails) return false;
    }
    return true;
  });
}

function isDefaultLevels(levels: LogLevel[]): boolean {
  return levels.length === DEFAULT_LEVELS.length && DEFAULT_LEVELS.every((l) => levels.includes(l));
}

/** The toolbar's count: "shown / all" only while a filter or search narrows the list. */
export function toolbarCountText(shown: number, total: number, filter: ActivityLogFilter, search: string): string {
  const narrowed = !isDefaultLevels(filter.levels) || search.trim() !== "";
  return narrowed && shown !== total ? `${shown} / ${total}` : String(total);
}

const RULE = "=".repeat(80);

export function exportLogText(entries: ActivityLogEntry[], toolId: string, exportedAt: string): string {
  const lines = [RULE, "Activity Log Export", `Tool: ${toolId}`, `Exported: ${exportedAt}`, `Entries: ${entries.length}`, RULE, ""];
  for (const e of entries) {
    lines.push(`[${e.timestamp}] [${e.level.toUpperCase()}] ${e.message}`);
    if (e.category) lines.push(`  Category: ${e.category}`);
    if (e.durationMs !== undefined) lines.push(`  Duration: ${e.durationMs}ms`);
    if (e.details) {
      lines.push("  Details:");
      for (const line of e.details.split("\n")) lines.push(`    ${line}`);
    }
    lines.push("");
  }
  lines.push(RULE, "End of Export", RULE);
  return lines.join("\n");
}

export function exportFileName(toolId: string, exportedAt: string): string {
  return `activity-log-${toolId}-${exportedAt.replace(/[:.]/g, "-")}.txt`;
}

/** The text the details pane's copy button puts on the clipboard. */
export function entryCopyText(e: ActivityLogEntry): string {
  const lines = [`Timestamp: ${formatLogDateTime(e.timestamp)}`, `Level: ${germanLevelNames[e.level]}`, `Message: ${e.message}`];
  if (e.category) lines.push(`Category: ${e.category}`);
  if (e.durationMs !== undefined) lines.push(`Duration: ${formatLogDuration(e.durationMs)}`);
  if (e.details) lines.push("", "Details:", e.details);
  return lines.join("\n");
}

export function entryCountText(n: number): string {
  return `${n} ${n === 1 ? "entry" : "entries"}`;
}
