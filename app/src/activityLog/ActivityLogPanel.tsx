import { useCallback, useEffect, useMemo, useRef, useState } from "react";
import { Virtuoso } from "react-virtuoso";
import { ChevronDown, ChevronUp, Terminal } from "lucide-react";
import type { LogLevel } from "../bridge/types";
import type { ActivityLogStore } from "./store";
import { entryCountText, filterEntries, toolbarCountText } from "./format";
import { ActivityLogToolbar } from "./ActivityLogToolbar";
import { ActivityLogRow } from "./ActivityLogRow";
import { ActivityLogDetails } from "./ActivityLogDetails";
import { exportActivityLog } from "./exportActivityLog";

interface Props {
  toolId: string;
  useStore: ActivityLogStore;
  defaultHeight?: number;
  minHeight?: number;
  maxHeight?: number;
}

export function panelOpenKey(toolId: string) {
  return `activityLog.${toolId}.panelOpen`;
}

function readPanelOpen(key: string): string | null {
  try {
    return localStorage.getItem(key);
  } catch {
    return null;
  }
}

function writePanelOpen(key: string, open: boolean) {
  try {
    localStorage.setItem(key, open ? "true" : "false");
  } catch (e) {
    console.error("Failed to store the activity-log panel state:", e);
  }
}

export function ActivityLogPanel({ toolId, useStore, defaultHeight = 200, minHeight = 100, maxHeight = 500 }: Props) {
  const entries = useStore((s) => s.entries);
  const isOpen = useStore((s) => s.isPanelOpen);
  const filter = useStore((s) => s.filter);
  const searchQuery = useStore((s) => s.searchQuery);
  const selectedId = useStore((s) => s.selectedEntryId);
  const { togglePanel, setPanelOpen, setFilter, setSearchQuery, selectEntry, clearEntries } = useStore.getState();
  const [height, setHeight] = useState(defaultHeight);

  // The open state survives restarts: read once, then follow every change.
  useEffect(() => {
    const key = panelOpenKey(toolId);
    const stored = readPanelOpen(key);
    if (stored !== null) setPanelOpen(stored === "true");
    return useStore.subscribe((state, previous) => {
      if (state.isPanelOpen !== previous.isPanelOpen) writePanelOpen(key, state.isPanelOpen);
    });
  }, [toolId, useStore, setPanelOpen]);

  useEffect(() => {
    const onKeyDown = (e: KeyboardEvent) => {
      if (e.ctrlKey && (e.key === "`" || e.code === "Backquote")) {
        e.preventDefault();
        togglePanel();
      }
    };
    window.addEventListener("keydown", onKeyDown);
    return () => window.removeEventListener("keydown", onKeyDown);
  }, [togglePanel]);

  const shown = useMemo(() => filterEntries(entries, filter, searchQuery), [entries, filter, searchQuery]);
  const selected = selectedId === null ? undefined : entries.find((e) => e.id === selectedId);

  const toggleLevel = useCallback(
    (level: LogLevel) => {
      const levels = useStore.getState().filter.levels;
      setFilter({ levels: levels.includes(level) ? levels.filter((l) => l !== level) : [...levels, level] });
    },
    [useStore, setFilter],
  );
  const toggleSelection = useCallback(
    (id: string) => selectEntry(useStore.getState().selectedEntryId === id ? null : id),
    [useStore, selectEntry],
  );

  const drag = useRef<{ startY: number; startHeight: number } | null>(null);
  const startResize = (e: React.MouseEvent) => {
    e.preventDefault();
    drag.current = { startY: e.clientY, startHeight: height };
    const previousSelect = document.body.style.userSelect;
    document.body.style.userSelect = "none";
    const onMove = (ev: MouseEvent) => {
      if (!drag.current) return;
      const next = drag.current.startHeight + (drag.current.startY - ev.clientY);
      setHeight(Math.min(maxHeight, Math.max(minHeight, next)));
    };
    const onUp = () => {
      drag.current = null;
      document.body.style.userSelect = previousSelect;
      window.removeEventListener("mousemove", onMove);
      window.removeEventListener("mouseup", onUp);
    };
    window.addEventListener("mousemove", onMove);
    window.addEventListener("mouseup", onUp);
  };

  const onClear = () => {
    if (window.confirm("Alle Log-Einträge löschen?")) clearEntries();
  };

  return (
    <section
      data-testid="activity-log-panel"
      data-open={isOpen}
      data-search={searchQuery}
      className="flex shrink-0 flex-col border-t bg-background text-xs"
      style={{ fontFamily: "Consolas, ui-monospace, SFMono-Regular, Menlo, monospace", fontSize: 12 }}
    >
      <button
        type="button"
        data-testid="activity-log-toggle"
        aria-expanded={isOpen}
        onClick={togglePanel}
        className="flex h-8 w-full shrink-0 items-center gap-2 px-2 hover:bg-accent/50"
      >
        <Terminal className="size-3.5" aria-hidden />
        <span className="font-medium">Activity Log</span>
        <span className="ml-auto text-muted-foreground" data-testid="activity-log-total">
          {entryCountText(entries.length)}
        </span>
        {isOpen ? <ChevronDown className="size-3.5" aria-hidden /> : <ChevronUp className="size-3.5" aria-hidden />}
      </button>
      {isOpen && (
        <div
          className="relative flex flex-col"
          style={{ height }}
          onKeyDown={(e) => {
            if (e.key === "Escape" && useStore.getState().selectedEntryId !== null) selectEntry(null);
          }}
        >
          <div
            role="separator"
            aria-orientation="horizontal"
            aria-label="Resize log panel"
            onMouseDown={startResize}
            className="absolute -top-0.5 right-0 left-0 z-10 h-1 cursor-ns-resize hover:bg-primary/30"
          />
          <ActivityLogToolbar
            filter={filter}
            searchQuery={searchQuery}
            countText={toolbarCountText(shown.length, entries.length, filter, searchQuery)}
            hasEntries={entries.length > 0}
            onSearch={setSearchQuery}
            onToggleLevel={toggleLevel}
            onExport={() => void exportActivityLog(useStore.getState().entries, toolId)}
            onClear={onClear}
          />
          <div className="relative min-h-0 flex-1">
            {shown.length === 0 ? (
              <div className="flex h-full items-center justify-center text-muted-foreground" data-testid="activity-log-empty">
                {entries.length === 0 ? "Keine Log-Einträge vorhanden" : "Keine Einträge entsprechen dem Filter"}
              </div>
            ) : (
              <Virtuoso
                data={shown}
                className="h-full"
                computeItemKey={(_, e) => e.id}
                initialTopMostItemIndex={shown.length - 1}
                followOutput={(atBottom) => (atBottom ? "smooth" : false)}
                itemContent={(_, e) => <ActivityLogRow entry={e} selected={e.id === selectedId} onToggle={toggleSelection} />}
              />
            )}
            {selected && <ActivityLogDetails entry={selected} onClose={() => selectEntry(null)} />}
          </div>
        </div>
      )}
    </section>
  );
}
