// Which columns a browser tab shows, in which order. The layout belongs to a
// topic of a cluster and is kept in local storage.
import { atom } from "jotai";
import { atomFamily } from "jotai-family";
import type { KafkaMessage } from "../bridge/types";
import { compactJsonText } from "../format/jsonText";

export type BuiltinColumnId = "timestamp" | "offset" | "key" | "badges" | "partition" | "value";

export interface VirtualColumn {
  id: string;
  label: string;
  type: "jsonPath" | "header";
  expression: string;
}

export type ColumnEntry =
  | { kind: "builtin"; columnId: BuiltinColumnId; visible: boolean }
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

export const visibleColumnsAtom = atomFamily((tabId: string) => atom((get) => get(columnLayoutAtom(tabId)).columns.filter((c) => c.visible)));

// ---- storage ----

export const columnLayoutStorageKey = (clusterId: string, topicName: string) => `kafka-columns-${clusterId}:${topicName}`;

const BUILTIN_IDS: readonly BuiltinColumnId[] = ["timestamp", "offset", "key", "badges", "partition", "value"];

const isText = (v: unknown): v is string => typeof v === "string";
const isRecord = (v: unknown): v is Record<string, unknown> => v !== null && typeof v === "object" && !Array.isArray(v);

// Only the known fields are kept, so nothing stray from storage reaches the view.
function checkedEntry(raw: unknown): ColumnEntry | null {
  if (!isRecord(raw) || typeof raw.visible !== "boolean") return null;
  if (raw.kind === "builtin") {
    const id = raw.columnId;
    return BUILTIN_IDS.includes(id as BuiltinColumnId) ? { kind: "builtin", columnId: id as BuiltinColumnId, visible: raw.visible } : null;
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

const WS = new Set([32, 10, 13, 9]);

function skipWs(s: string, i: number): number {
  while (WS.has(s.charCodeAt(i))) i++;
  return i;
}

/** Index after the string token opening at `i`. */
function stringEnd(s: string, i: number): number {
  let j = i + 1;
  for (;;) {
    const c = s.charCodeAt(j);
    if (c === 34) return j + 1;
    j += c === 92 ? 2 : 1;
  }
}

/** Index after the (valid) JSON value starting at `i`. */
function valueEnd(s: string, i: number): number {
  const c = s.charCodeAt(i);
  if (c === 34) return stringEnd(s, i);
  if (c === 123 || c === 91) {
    let depth = 0;
    for (;;) {
      const ch = s.charCodeAt(i);
      if (ch === 34) {
        i = stringEnd(s, i);
        continue;
      }
      if (ch === 123 || ch === 91) depth++;
      else if (ch === 125 || ch === 93) {
        depth--;
        if (depth === 0) return i + 1;
      }
      i++;
    }
  }
  let j = i + 1;
  while (j < s.length && !WS.has(s.charCodeAt(j)) && ",:]}".indexOf(s[j]) < 0) j++;
  return j;
}

const MISSING = -1;
const EMPTY = -2;

/** Start of the member `name` of the object at `i` (the last of that name, as a JSON reader keeps), or MISSING. */
function memberStart(s: string, i: number, name: string): number {
  let found = MISSING;
  i = skipWs(s, i + 1);
  while (s.charCodeAt(i) === 34) {
    const end = stringEnd(s, i);
    const key = JSON.parse(s.slice(i, end)) as string;
    const start = skipWs(s, skipWs(s, end) + 1);
    if (key === name) found = start;
    i = skipWs(s, valueEnd(s, start));
    if (s.charCodeAt(i) === 44) i = skipWs(s, i + 1);
  }
  return found;
}

function elementStart(s: string, i: number, index: number): number {
  i = skipWs(s, i + 1);
  for (let k = 0; s.charCodeAt(i) !== 93; k++) {
    if (k === index) return i;
    i = skipWs(s, valueEnd(s, i));
    if (s.charCodeAt(i) === 44) i = skipWs(s, i + 1);
  }
  return MISSING;
}

const INDEX = /^\d+$/;

function isJson(text: string): boolean {
  try {
    JSON.parse(text);
    return true;
  } catch {
    return false;
  }
}

/**
 * The text a JSON path shows for a value, read from the value's own text so that
 * numbers keep the digits they were written with.
 */
export function jsonPathText(value: string, expression: string): string {
  if (expression === "" || !isJson(value)) return "";
  let i = skipWs(value, 0);
  for (const segment of expression.split(".")) {
    if (i < 0) return "";
    const c = value.charCodeAt(i);
    if (c === 110) return ""; // null
    if (INDEX.test(segment)) i = c === 91 ? elementStart(value, i, Number(segment)) : EMPTY;
    else i = c === 123 ? memberStart(value, i, segment) : EMPTY;
  }
  if (i < 0) return "";
  const token = value.slice(i, valueEnd(value, i));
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
