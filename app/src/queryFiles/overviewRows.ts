import { getAlertStatements, getQueryStatements, parseDsl } from "../query/parser";
import type { QueryFile } from "../query/types";

export interface OverviewRow {
  file: QueryFile;
  queries: number;
  alerts: number;
}

/** The cluster's files with their statement counts, last updated first. */
export function overviewRows(files: readonly QueryFile[]): OverviewRow[] {
  return files
    .map((file) => {
      const { statements } = parseDsl(file.content);
      return { file, queries: getQueryStatements(statements).length, alerts: getAlertStatements(statements).length };
    })
    .sort((a, b) => timeOf(b.file.updatedAt) - timeOf(a.file.updatedAt));
}

// Unreadable times sort last rather than breaking the order of the others.
function timeOf(iso: string): number {
  const t = Date.parse(iso);
  return Number.isNaN(t) ? Number.NEGATIVE_INFINITY : t;
}
