import type { ConfigEntry } from "../bridge/types";
import { topicConfigCategories, topicConfigInfo, type TopicConfigCategory } from "./topicConfigCatalog";

/** Typed texts by setting name; a Map keeps the order of the first edit. */
export type ConfigEdits = ReadonlyMap<string, string>;

export interface ConfigChange {
  key: string;
  oldValue: string;
  newValue: string;
}

export type ConfigGroupId = TopicConfigCategory | "other";

export interface ConfigGroup {
  id: ConfigGroupId;
  label: string;
  entries: ConfigEntry[];
}

/** Edits that name a loaded setting and differ from its current value, in edit order. */
export function configChanges(configs: readonly ConfigEntry[], edits: ConfigEdits): ConfigChange[] {
  const current = new Map(configs.map((c) => [c.name, c.value]));
  const changes: ConfigChange[] = [];
  for (const [key, newValue] of edits) {
    const oldValue = current.get(key);
    if (oldValue !== undefined && oldValue !== newValue) changes.push({ key, oldValue, newValue });
  }
  return changes;
}

/** The setting carries an edit that differs from its current value. */
export function isChanged(entry: ConfigEntry, edits: ConfigEdits): boolean {
  const edit = edits.get(entry.name);
  return edit !== undefined && edit !== entry.value;
}

export function withEdit(edits: ConfigEdits, key: string, value: string): Map<string, string> {
  const next = new Map(edits);
  next.set(key, value);
  return next;
}

export function withoutEdit(edits: ConfigEdits, key: string): Map<string, string> {
  const next = new Map(edits);
  next.delete(key);
  return next;
}

/** Settings grouped by catalogue category, groups in display order, empty groups left out. */
export function groupConfigs(configs: readonly ConfigEntry[]): ConfigGroup[] {
  const byGroup = new Map<ConfigGroupId, ConfigEntry[]>();
  for (const entry of configs) {
    const id = topicConfigInfo(entry.name)?.category ?? "other";
    const list = byGroup.get(id);
    if (list) list.push(entry);
    else byGroup.set(id, [entry]);
  }
  const order = [...topicConfigCategories, { id: "other" as const, label: "Other" }];
  return order.flatMap(({ id, label }) => {
    const entries = byGroup.get(id);
    return entries ? [{ id, label, entries }] : [];
  });
}

/** How many settings of a group carry an edit that differs. */
export function changedInGroup(group: ConfigGroup, edits: ConfigEdits): number {
  return group.entries.filter((e) => isChanged(e, edits)).length;
}

/** The information tooltip's second line: "Type: long (ms) | Default: ... | Valid: ...". */
export function configInfoLine(name: string): string | null {
  const info = topicConfigInfo(name);
  if (!info) return null;
  const type = info.unit ? `${info.type} (${info.unit})` : info.type;
  const valid = info.validValues ? ` | Valid: ${info.validValues}` : "";
  return `Type: ${type} | Default: ${info.default}${valid}`;
}
