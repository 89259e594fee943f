import { create, type StoreApi, type UseBoundStore } from "zustand";
import type { LogLevel } from "../bridge/types";
import { defaultLogFilter, exportLogText, type ActivityLogEntry, type ActivityLogFilter } from "./format";

export type NewLogEntry = Omit<ActivityLogEntry, "id" | "timestamp" | "source">;

export interface ActivityLogState {
  toolId: string;
  entries: ActivityLogEntry[];
  maxEntries: number;
  isPanelOpen: boolean;
  filter: ActivityLogFilter;
  searchQuery: string;
  selectedEntryId: string | null;
  addEntry: (entry: NewLogEntry) => void;
  clearEntries: () => void;
  setFilter: (filter: Partial<ActivityLogFilter>) => void;
  setSearchQuery: (text: string) => void;
  selectEntry: (id: string | null) => void;
  togglePanel: () => void;
  setPanelOpen: (open: boolean) => void;
  exportLogs: () => string;
}

export type ActivityLogStore = UseBoundStore<StoreApi<ActivityLogState>>;

export function createActivityLogStore(toolId: string, maxEntries = 5000): ActivityLogStore {
  return create<ActivityLogState>()((set, get) => ({
    toolId,
    entries: [],
    maxEntries,
    isPanelOpen: false,
    filter: defaultLogFilter(),
    searchQuery: "",
    selectedEntryId: null,
    addEntry: (entry) =>
      set((s) => {
        const full: ActivityLogEntry = { ...entry, id: crypto.randomUUID(), timestamp: new Date().toISOString(), source: toolId };
        const keep = s.entries.length >= s.maxEntries ? s.entries.slice(s.entries.length - s.maxEntries + 1) : s.entries.slice();
        keep.push(full);
        return { entries: keep };
      }),
    clearEntries: () => set({ entries: [], selectedEntryId: null }),
    setFilter: (filter) => set((s) => ({ filter: { ...s.filter, ...filter } })),
    setSearchQuery: (searchQuery) => set({ searchQuery }),
    selectEntry: (selectedEntryId) => set({ selectedEntryId }),
    togglePanel: () => set((s) => ({ isPanelOpen: !s.isPanelOpen })),
    setPanelOpen: (isPanelOpen) => set({ isPanelOpen }),
    exportLogs: () => exportLogText(get().entries, toolId, new Date().toISOString()),
  }));
}

/** The page's one activity log. */
export const useActivityLogStore = createActivityLogStore("orvane");

export interface LogOptions {
  details?: string;
  category?: string;
  durationMs?: number;
}

function entryOf(level: LogLevel, message: string, options?: LogOptions): NewLogEntry {
  const entry: NewLogEntry = { level, message };
  if (options?.details !== undefined) entry.details = options.details;
  if (options?.category !== undefined) entry.category = options.category;
  if (options?.durationMs !== undefined) entry.durationMs = options.durationMs;
  return entry;
}

/** The logging interface views use. */
export function useActivityLog(store: ActivityLogStore = useActivityLogStore) {
  const entries = store((s) => s.entries);
  const isPanelOpen = store((s) => s.isPanelOpen);
  const { addEntry, clearEntries, togglePanel } = store.getState();
  return {
    info: (message: string, options?: LogOptions) => addEntry(entryOf("info", message, options)),
    warning: (message: string, options?: LogOptions) => addEntry(entryOf("warning", message, options)),
    error: (message: string, options?: LogOptions) => addEntry(entryOf("error", message, options)),
    log: (level: LogLevel, message: string, options?: LogOptions) => addEntry(entryOf(level, message, options)),
    entries,
    clear: clearEntries,
    togglePanel,
    isPanelOpen,
  };
}

