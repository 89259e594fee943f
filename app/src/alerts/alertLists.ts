import type { AlertDefinition, LegacyAlert, TriggeredAlert } from "../query/types";

export interface TriggeredCount {
  total: number;
  unread: number;
}

/** Triggered and unread matches per alert id. */
export function triggeredCounts(triggered: readonly TriggeredAlert[]): Map<string, TriggeredCount> {
  const counts = new Map<string, TriggeredCount>();
  for (const t of triggered) {
    const c = counts.get(t.alertId) ?? { total: 0, unread: 0 };
    c.total++;
    if (!t.isRead) c.unread++;
    counts.set(t.alertId, c);
  }
  return counts;
}

export type TriggeredFilter = "all" | "unread";

/** One alert's matches, newest first; matches of one flush keep the store's order. */
export function triggeredOf(triggered: readonly TriggeredAlert[], alertId: string, filter: TriggeredFilter): TriggeredAlert[] {
  return triggered
    .filter((t) => t.alertId === alertId && (filter === "all" || !t.isRead))
    .sort((a, b) => Date.parse(b.triggeredAt) - Date.parse(a.triggeredAt) || 0);
}

/** The alert's current name; the tab's own title only when the alert is gone. */
export function alertNameOf(
  alertId: string,
  definitions: readonly AlertDefinition[] | undefined,
  legacy: readonly LegacyAlert[] | undefined,
  fallback: string,
): string {
  return definitions?.find((d) => d.id === alertId)?.name ?? legacy?.find((a) => a.id === alertId)?.name ?? fallback;
}

