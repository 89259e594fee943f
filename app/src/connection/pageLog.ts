// The page's own activity-log entries, for code that runs outside a view.
import { useActivityLogStore, type LogOptions, type NewLogEntry } from "../activityLog/store";
import type { LogLevel } from "../bridge/types";

export function pageLog(level: LogLevel, message: string, options: LogOptions = {}): void {
  const entry: NewLogEntry = { level, message };
  if (options.category !== undefined) entry.category = options.category;
  if (options.details !== undefined) entry.details = options.details;
  if (options.durationMs !== undefined) entry.durationMs = options.durationMs;
  useActivityLogStore.getState().addEntry(entry);
}
