// Which columns a browser tab shows, in which order. The layout belongs to a
// topic of a cluster and is kept in local storage.
import { atom } from "jotai";
import { atomFamily } from "jotai-family";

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
