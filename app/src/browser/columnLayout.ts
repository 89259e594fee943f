// Which columns a browser tab shows, in which order. The layout belongs to a
// topic of a cluster and is kept in local storage.
import { atom } from "jotai";
import { atomFamily } from "jotai-family";
import type { KafkaMessage } from "../bridge/types";
import { compactJsonText, jsonValueTextAt } from "../format/jsonText";

/** The built-in columns this version draws. */
export type BuiltinColumnId = "timestamp" | "offset" | "key" | "badges" | "partition" | "value";

export interface VirtualColumn {
  id: string;
  label: string;
  type: "jsonPath" | "header";
  expression: string;
}

export type ColumnEntry =
  // A stored layout may name a built-in of another version: it is kept as it is.
  | { kind: "builtin"; columnId: string; visible: boolean }
  | { kind: "virtual"; column: VirtualColumn; visible: boolean };

export interface ColumnLayout {
  columns: ColumnEntry[];
}

export const defaultColumnLayout: ColumnLayout = {
  columns: [
    { kind: "builtin", columnId: "timestamp", visible: true },
    { kind: "builtin", columnId: "offset", visible: true },
    { kind: "builtin", columnId: "key", visible: true },
    { kind: "builtin", columnId: "badges", visible: true },
    { kind: "builtin", columnId: "partition", visible: false },
    { kind: "builtin", columnId: "value", visible: true },
  ],
};

export const copyOfDefaultLayout = (): ColumnLayout => ({ columns: defaultColumnLayout.columns.map((c) => ({ ...c })) });

export const columnLayoutAtom = atomFamily((_tabId: string) => atom<ColumnLayout>(copyOfDefaultLayout()));

const BUILTIN_IDS: readonly string[] = ["timestamp", "offset", "key", "badges", "partition", "value"];

export const isKnownBuiltin = (id: string): id is BuiltinColumnId => BUILTIN_IDS.includes(id);

// A built-in this version does not know has no heading or cell to draw, so the
// browser leaves it out; the layout and the dialog keep it.
export const visibleColumnsAtom = atomFamily((tabId: string) =>
  atom((get) => get(columnLayoutAtom(tabId)).columns.filter((c) => c.visible && (c.kind === "virtual" || isKnownBuiltin(c.columnId)))),
);

// ---- storage ----

export const columnLayoutStorageKey = (clusterId: string, topicName: string) => `kafka-columns-${clusterId}:${topicName}`;

const isText = (v: unknown): v is string => typeof v === "string";
const isRecord = (v: unknown): v is Record<string, unknown> => v !== null && typeof v === "object" && !Array.isArray(v);

// Only the known fields are kept, so nothing stray from storage reaches the view.
function checkedEntry(raw: unknown): ColumnEntry | null {
  if (!isRecord(raw) || typeof raw.visible !== "boolean") return null;
  if (raw.kind === "builtin") {
    const id = raw.columnId;
    return isText(id) && id !== "" ? { kind: "builtin", columnId: id, visible: raw.visible } : null;
  }
  if (raw.kind !== "virtual" || !isRecord(raw.column)) return null;
  const { id, label, type, expression } = raw.column;
  if (!isText(id) || id === "" || !isText(label) || !isText(expression) || (type !== "jsonPath" && type !== "header")) return null;
  return { kind: "virtual", column: { id, label, type, expression }, visible: raw.visible };
}

const entryId = (e: ColumnEntry) => (e.kind === "builtin" ? `builtin:${e.columnId}` : `virtual:${e.column.id}`);

/**
 * The stored layout merged with the built-ins it lacks, or null when the text is
 * no usable layout: every entry must be well-formed and appear once.
 */
export function parseStoredLayout(text: string | null): ColumnLayout | null {
  if (text === null) return null;
  let data: unknown;
  try {
    data = JSON.parse(text);
  } catch {
    return null;
  }
  if (!isRecord(data) || !Array.isArray(data.columns)) return null;
  const columns: ColumnEntry[] = [];
  const seen = new Set<string>();
  for (const raw of data.columns) {
    const entry = checkedEntry(raw);
    if (entry === null || seen.has(entryId(entry))) return null;
    seen.add(entryId(entry));
    columns.push(entry);
  }
  for (const d of defaultColumnLayout.columns) {
    if (!seen.has(entryId(d))) columns.push({ ...d });
  }
  return { columns };
}

function localStore(): Storage | undefined {
  try {
    return globalThis.localStorage ?? undefined;
  } catch {
    return undefined;
  }
}

// ---- actions ----

export interface ColumnLayoutTarget {
  tabId: string;
  clusterId: string;
  topicName: string;
}

function setAndStore(set: (layout: ColumnLayout) => void, target: ColumnLayoutTarget, layout: ColumnLayout) {
  set(layout);
  localStore()?.setItem(columnLayoutStorageKey(target.clusterId, target.topicName), JSON.stringify(layout));
}

export const loadColumnLayoutAtom = atom(null, (_get, set, target: ColumnLayoutTarget) => {
  const layout = parseStoredLayout(localStore()?.getItem(columnLayoutStorageKey(target.clusterId, target.topicName)) ?? null);
  if (layout !== null) set(columnLayoutAtom(target.tabId), layout);
});

export const toggleColumnVisibilityAtom = atom(null, (get, set, { index, ...target }: ColumnLayoutTarget & { index: number }) => {
  const columns = get(columnLayoutAtom(target.tabId)).columns;
  if (index < 0 || index >= columns.length) return;
  const next = columns.map((c, i) => (i === index ? { ...c, visible: !c.visible } : c));
  setAndStore((l) => set(columnLayoutAtom(target.tabId), l), target, { columns: next });
});

export const moveColumnAtom = atom(
  null,
  (get, set, { index, direction, ...target }: ColumnLayoutTarget & { index: number; direction: "up" | "down" }) => {
    const columns = get(columnLayoutAtom(target.tabId)).columns;
    const other = direction === "up" ? index - 1 : index + 1;
    if (index < 0 || index >= columns.length || other < 0 || other >= columns.length) return;
    const next = columns.slice();
    [next[index], next[other]] = [next[other], next[index]];
    setAndStore((l) => set(columnLayoutAtom(target.tabId), l), target, { columns: next });
  },
);

export const addVirtualColumnAtom = atom(null, (get, set, { column, ...target }: ColumnLayoutTarget & { column: VirtualColumn }) => {
  const next = get(columnLayoutAtom(target.tabId)).columns.slice();
  const at = next.findIndex((c) => c.kind === "builtin" && c.columnId === "value");
  next.splice(at < 0 ? next.length : at, 0, { kind: "virtual", column: { ...column }, visible: true });
  setAndStore((l) => set(columnLayoutAtom(target.tabId), l), target, { columns: next });
});

export const updateVirtualColumnAtom = atom(
  null,
  (
    get,
    set,
    { virtualColumnId, label, expression, ...target }: ColumnLayoutTarget & { virtualColumnId: string; label: string; expression: string },
  ) => {
    const next = get(columnLayoutAtom(target.tabId)).columns.map((c) =>
      c.kind === "virtual" && c.column.id === virtualColumnId ? { ...c, column: { ...c.column, label, expression } } : c,
    );
    setAndStore((l) => set(columnLayoutAtom(target.tabId), l), target, { columns: next });
  },
);

export const removeVirtualColumnAtom = atom(null, (get, set, { virtualColumnId, ...target }: ColumnLayoutTarget & { virtualColumnId: string }) => {
  const next = get(columnLayoutAtom(target.tabId)).columns.filter((c) => !(c.kind === "virtual" && c.column.id === virtualColumnId));
  setAndStore((l) => set(columnLayoutAtom(target.tabId), l), target, { columns: next });
});

export const resetColumnLayoutAtom = atom(null, (_get, set, target: ColumnLayoutTarget) => {
  set(columnLayoutAtom(target.tabId), copyOfDefaultLayout());
  localStore()?.removeItem(columnLayoutStorageKey(target.clusterId, target.topicName));
});

// ---- virtual column values ----

/**
 * The text a JSON path shows for a value, read from the value's own text so that
 * numbers keep the digits they were written with.
 */
export function jsonPathText(value: string, expression: string): string {
  if (expression === "") return "";
  // A whole number steps into a list only, any other segment into an object only.
  const token = jsonValueTextAt(
    value,
    expression.split(".").map((segment) => (/^\d+$/.test(segment) ? Number(segment) : segment)),
  );
  if (token === null) return "";
  const c = token.charCodeAt(0);
  if (c === 34) return JSON.parse(token) as string;
  if (c === 123 || c === 91) return compactJsonText(token) ?? "";
  return token;
}

/** The text a virtual column shows for a message. */
export function virtualColumnText(message: KafkaMessage, column: VirtualColumn): string {
  if (column.expression === "") return "";
  if (column.type === "header") {
    const header = Array.isArray(message.headers) ? message.headers.find((h) => h?.key === column.expression) : undefined;
    return typeof header?.value === "string" ? header.value : "";
  }
  return typeof message.value === "string" ? jsonPathText(message.value, column.expression) : "";
}
