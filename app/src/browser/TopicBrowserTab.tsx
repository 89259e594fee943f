import { memo, useCallback, useEffect, useRef, useState, type RefObject } from "react";
import { useAtomValue, useSetAtom, useStore } from "jotai";
import { Virtuoso, type VirtuosoHandle } from "react-virtuoso";
import { ArrowUp, Download, Pause, Columns3, Trash2 } from "lucide-react";
import type { KafkaMessage } from "../bridge/types";
import type { ColumnEntry } from "./columnLayout";
import { kafkaGetTopicDetails } from "../bridge/commands";
import { newFilterId } from "../query";
import { useTabStore } from "../stores/tabStore";
import { initConsumerMessagesAtom, removeConsumerMessagesAtom } from "../stores/consumerAtoms";
import { Button } from "../ui";
import { FilterBar, FilterDialog } from "./filters";
import { ColumnManagerDialog } from "./columns";
import { rejectionText } from "../bridge/rejection";
import { exportMessages } from "./export";
import { loadColumnLayoutAtom, visibleColumnsAtom } from "./columnLayout";
import { ConsumerControlBar } from "./ConsumerControlBar";
import { MessageDetailsDialog } from "./MessageDetailsDialog";
import { ColumnHeader, MessageRow } from "./MessageRow";
import { columnGrid } from "./columnWidths";
import { initialAnchor, nextAnchor, type Anchor } from "./anchoring";
import { bridgeConsumerCalls, endTab, resumeTabConsumer, startTabConsumer, stopTabConsumer } from "./consumerActions";
import { formatSize, rowKey, wholeMessageText } from "./messageText";
import {
  addFilterAtom,
  clearTabMessagesAtom,
  filteredMessagesAtom,
  messageStatsAtom,
  registerTopicBrowserTabAtom,
  tabHasBufferedAtom,
  tabHasRowsAtom,
  tabConsumerIdAtom,
  tabPausedAtom,
  tabRunningConsumerAtom,
  tabSettingsAtom,
  tabStartingAtom,
  updateTabSettingsAtom,
  type TopicBrowserSettings,
} from "./tabAtoms";

export interface TopicBrowserTabProps {
  tabId: string;
  clusterId: string;
  topicName: string;
  isConnected: boolean;
}

type ExportFormat = "jsonl" | "sql" | "csv";
const exportChoices: { format: ExportFormat; label: string }[] = [
  { format: "jsonl", label: "JSON Lines (.jsonl)" },
  { format: "sql", label: "SQL Inserts (.sql)" },
  { format: "csv", label: "CSV (.csv)" },
];

function useTopicDetails(clusterId: string, topicName: string, isConnected: boolean) {
  const [details, setDetails] = useState<{ partitionCount: number | null; compacted: boolean }>({ partitionCount: null, compacted: false });
  useEffect(() => {
    if (!isConnected) return;
    let live = true;
    kafkaGetTopicDetails(clusterId, topicName)
      .then((d) => {
        if (!live) return;
        const policy = d.config?.["cleanup.policy"] ?? "";
        setDetails({ partitionCount: d.partitionCount, compacted: policy.includes("compact") });
      })
      .catch((e: unknown) => console.error("Failed to load topic details:", e));
    return () => {
      live = false;
    };
  }, [clusterId, topicName, isConnected]);
  return details;
}

const copyText = (text: string) => navigator.clipboard.writeText(text);

export function TopicBrowserTab({ tabId, clusterId, topicName, isConnected }: TopicBrowserTabProps) {
  const store = useStore();
  const settings = useAtomValue(tabSettingsAtom(tabId));
  const hasRows = useAtomValue(tabHasRowsAtom(tabId));
  const hasBuffered = useAtomValue(tabHasBufferedAtom(tabId));
  const runningId = useAtomValue(tabRunningConsumerAtom(tabId));
  const paused = useAtomValue(tabPausedAtom(tabId)) && runningId !== null;
  const starting = useAtomValue(tabStartingAtom(tabId));
  const columns = useAtomValue(visibleColumnsAtom(tabId));
  const updateSettings = useSetAtom(updateTabSettingsAtom);
  const addFilter = useSetAtom(addFilterAtom);
  const { partitionCount, compacted } = useTopicDetails(clusterId, topicName, isConnected);

  const [error, setError] = useState<string | null>(null);
  const [expanded, setExpanded] = useState<Set<string>>(() => new Set());
  const [copiedKey, setCopiedKey] = useState<string | null>(null);
  const [following, setFollowing] = useState(true);
  const [filterDialog, setFilterDialog] = useState(false);
  const [columnDialog, setColumnDialog] = useState(false);
  const [exportMenu, setExportMenu] = useState(false);
  const [exporting, setExporting] = useState(false);
  const [menu, setMenu] = useState<{ x: number; y: number; message: KafkaMessage } | null>(null);
  const [details, setDetails] = useState<KafkaMessage | null>(null);
  const list = useRef<VirtuosoHandle>(null);
  const live = useRef(true);

  useEffect(() => {
    live.current = true;
    store.set(registerTopicBrowserTabAtom, tabId);
    store.set(loadColumnLayoutAtom, { tabId, clusterId, topicName });
    return () => {
      live.current = false;
      // A switch to another tab keeps everything; a close ends the tab (the tab watch does too).
      if (!useTabStore.getState().tabs.some((t) => t.id === tabId)) endTab(store, bridgeConsumerCalls, tabId, clusterId);
    };
  }, [store, tabId, clusterId, topicName]);

  // Rows put in front lower the first index while the reader is away from the top.
  const anchor = useRef(initialAnchor());
  const resetView = () => {
    anchor.current = initialAnchor();
    setExpanded(new Set());
  };
  useEffect(() => {
    if (copiedKey === null) return;
    const timer = setTimeout(() => setCopiedKey(null), 2000);
    return () => clearTimeout(timer);
  }, [copiedKey]);

  useEffect(() => {
    if (!menu && !exportMenu) return;
    const close = () => {
      setMenu(null);
      setExportMenu(false);
    };
    // Deferred so the opening click or right-click does not close it at once.
    const timer = setTimeout(() => {
      document.addEventListener("mousedown", close);
      document.addEventListener("contextmenu", close);
    }, 0);
    return () => {
      clearTimeout(timer);
      document.removeEventListener("mousedown", close);
      document.removeEventListener("contextmenu", close);
    };
  }, [menu, exportMenu]);

  const onStart = async () => {
    setError(null);
    const failure = await startTabConsumer(store, bridgeConsumerCalls, { tabId, clusterId, topicName });
    if (!live.current) return;
    if (failure !== null) setError(failure);
    else resetView();
  };
  const onStop = () => void stopTabConsumer(store, bridgeConsumerCalls, tabId, clusterId);
  const onResume = async () => {
    const failure = await resumeTabConsumer(store, bridgeConsumerCalls, tabId, clusterId);
    if (failure !== null && live.current) setError(failure);
  };
  const onClear = () => {
    store.set(clearTabMessagesAtom, tabId);
    resetView();
    setFollowing(true);
    const consumerId = store.get(tabConsumerIdAtom(tabId));
    if (consumerId !== null) {
      store.set(removeConsumerMessagesAtom, consumerId);
      store.set(initConsumerMessagesAtom, { consumerId, topic: topicName });
    }
  };
  const onExport = async (format: ExportFormat) => {
    setExportMenu(false);
    setExporting(true);
    try {
      await exportMessages({ messages: store.get(filteredMessagesAtom(tabId)), topicName, format });
    } catch (e) {
      console.error("Export failed:", e);
      // A failed save must not look like a finished one.
      if (live.current) setError(`Export failed: ${rejectionText(e)}`);
    } finally {
      if (live.current) setExporting(false);
    }
  };

  const onToggle = useCallback((key: string) => {
    setExpanded((old) => {
      const next = new Set(old);
      if (!next.delete(key)) {
        next.add(key);
        setFollowing(false);
      }
      return next;
    });
  }, []);
  const onMenu = useCallback((e: React.MouseEvent, message: KafkaMessage) => {
    e.preventDefault();
    setMenu({ x: e.clientX, y: e.clientY, message });
  }, []);
  const onCopy = useCallback((key: string, text: string) => {
    copyText(text).then(
      () => setCopiedKey(key),
      (e: unknown) => console.error("Failed to copy:", e),
    );
  }, []);

  if (!isConnected) {
    return <div className="flex h-full items-center justify-center text-sm text-muted-foreground">Connect to cluster to browse topic</div>;
  }

  const running = runningId !== null;

  return (
    <div className="relative flex h-full min-h-0 flex-col" data-testid="topic-browser">
      {/* A name too long for the line takes a line of its own, cut; the control bar never wraps. */}
      <div className="flex flex-wrap items-start gap-x-3 gap-y-1.5 border-b px-3 py-2">
        <span className="max-w-full min-w-0 truncate pt-1 font-mono text-sm font-semibold" title={topicName} data-testid="browser-topic-name">
          {topicName}
        </span>
        <div className="min-w-0 flex-auto">
          <ConsumerControlBar
            settings={settings}
            onSettingsChange={(next: TopicBrowserSettings) => updateSettings({ tabId, updates: next })}
            isRunning={running}
            isStarting={starting}
            partitionCount={partitionCount}
            onStart={() => void onStart()}
            onStop={onStop}
          />
        </div>
        {error !== null && (
          <span className="max-w-[200px] truncate pt-1 text-xs text-destructive" title={error} data-testid="browser-error">
            {error}
          </span>
        )}
      </div>
      <FilterBar tabId={tabId} onOpenDialog={() => setFilterDialog(true)} />
      <FilterDialog tabId={tabId} open={filterDialog} onClose={() => setFilterDialog(false)} />
      <ColumnManagerDialog tabId={tabId} clusterId={clusterId} topicName={topicName} open={columnDialog} onClose={() => setColumnDialog(false)} />

      <div className="flex items-center gap-3 border-b px-3 py-1 text-xs" data-testid="status-line">
        {running && !paused && (
          <span className="flex items-center gap-1 font-medium text-green-600">
            <span className="size-2 animate-pulse rounded-full bg-green-500" /> LIVE
          </span>
        )}
        {running && paused && (
          <span className="flex items-center gap-1 font-medium text-amber-600">
            <Pause className="size-3" /> PAUSED
          </span>
        )}
        <StatusCounts tabId={tabId} />
        <div className="relative ml-auto flex items-center gap-1">
          <Button variant="ghost" size="sm" className="h-6 text-xs" onClick={() => setColumnDialog(true)}>
            <Columns3 /> Columns
          </Button>
          {hasRows && (
            <Button variant="ghost" size="sm" className="h-6 text-xs" disabled={exporting} onClick={() => setExportMenu((o) => !o)}>
              <Download /> Export
            </Button>
          )}
          {exportMenu && (
            <div className="absolute top-7 right-0 z-20 min-w-44 rounded-md border bg-popover p-1 shadow-md" onMouseDown={(e) => e.stopPropagation()}>
              {exportChoices.map(({ format, label }) => (
                <button key={format} type="button" className="block w-full rounded px-2 py-1 text-left hover:bg-accent" onClick={() => void onExport(format)}>
                  {label}
                </button>
              ))}
            </div>
          )}
          {!following && hasRows && (
            <Button
              variant="ghost"
              size="sm"
              className="h-6 text-xs"
              onClick={() => {
                setFollowing(true);
                list.current?.scrollToIndex({ index: 0, align: "start", behavior: "smooth" });
              }}
            >
              <ArrowUp /> Follow
            </Button>
          )}
          {hasBuffered && (
            <Button variant="ghost" size="sm" className="h-6 text-xs" onClick={onClear}>
              <Trash2 /> Clear
            </Button>
          )}
        </div>
      </div>

      {paused && (
        <div className="flex items-center gap-3 border-b bg-amber-500/10 px-3 py-1.5 text-xs" data-testid="paused-banner">
          <span className="font-medium">Consumer paused</span>
          <BufferLimitText tabId={tabId} />
          <Button size="sm" className="ml-auto h-6 text-xs" onClick={() => void onResume()}>
            Resume
          </Button>
        </div>
      )}

      {!hasRows ? (
        <div className="flex flex-1 items-center justify-center text-sm text-muted-foreground" data-testid="browser-empty">
          {running && !paused ? (
            <span className="flex items-center gap-2">
              <span className="size-2 animate-pulse rounded-full bg-green-500" /> Waiting for messages...
            </span>
          ) : hasBuffered ? (
            "No messages match current filters"
          ) : (
            "Start consumer to receive messages"
          )}
        </div>
      ) : (
        // Columns keep their widths in a narrow window; the list then scrolls sideways.
        <div className="flex min-h-0 flex-1 flex-col overflow-x-auto overflow-y-hidden">
          <div className="flex min-h-0 flex-1 flex-col" style={{ minWidth: columnGrid(columns).minWidth }}>
            <ColumnHeader columns={columns} onConfigure={() => setColumnDialog(true)} />
            <MessageList
              tabId={tabId}
              list={list}
              anchor={anchor}
              following={following}
              setFollowing={setFollowing}
              columns={columns}
              compacted={compacted}
              expanded={expanded}
              copiedKey={copiedKey}
              onToggle={onToggle}
              onMenu={onMenu}
              onCopy={onCopy}
              onDetails={setDetails}
            />
          </div>
        </div>
      )}

      {menu && (
        <div
          className="fixed z-30 min-w-52 rounded-md border bg-popover p-1 text-xs shadow-md"
          style={{ left: menu.x, top: menu.y }}
          data-testid="row-menu"
          onMouseDown={(e) => e.stopPropagation()}
        >
          {menu.message.key !== undefined && (
            <button
              type="button"
              className="block w-full rounded px-2 py-1 text-left hover:bg-accent"
              onClick={() => {
                const key = menu.message.key!;
                addFilter({ tabId, filter: { id: newFilterId(), type: "key", label: "Key", enabled: true, value: key, operator: "equals" } });
                setMenu(null);
              }}
            >
              Filter on key “{menu.message.key.length > 30 ? `${menu.message.key.slice(0, 30)}…` : menu.message.key}”
            </button>
          )}
          <button
            type="button"
            className="block w-full rounded px-2 py-1 text-left hover:bg-accent"
            onClick={() => {
              copyText(wholeMessageText(menu.message)).catch((e: unknown) => console.error("Failed to copy message:", e));
              setMenu(null);
            }}
          >
            Copy whole message to clipboard
          </button>
        </div>
      )}
      <MessageDetailsDialog message={details} onClose={() => setDetails(null)} />
    </div>
  );
}

// The counts change with every arrival: only these parts of the tab redraw for them.
function StatusCounts({ tabId }: { tabId: string }) {
  const stats = useAtomValue(messageStatsAtom(tabId));
  const countText =
    stats.filtered === stats.buffered ? `${stats.buffered} messages` : `Showing ${stats.filtered} of ${stats.buffered} buffered`;
  return (
    <>
      <span data-testid="status-counts">
        {countText}
        {stats.total > stats.buffered && ` (${stats.total.toLocaleString()} total received)`}
      </span>
      {stats.memoryBytes > 0 && <span className="text-muted-foreground">{formatSize(stats.memoryBytes)}</span>}
    </>
  );
}

function BufferLimitText({ tabId }: { tabId: string }) {
  const { buffered } = useAtomValue(messageStatsAtom(tabId));
  return <span className="text-muted-foreground">Buffer limit reached ({buffered} messages)</span>;
}

interface MessageListProps {
  tabId: string;
  list: RefObject<VirtuosoHandle | null>;
  anchor: RefObject<Anchor>;
  following: boolean;
  setFollowing: (following: boolean) => void;
  columns: ColumnEntry[];
  compacted: boolean;
  expanded: Set<string>;
  copiedKey: string | null;
  onToggle: (key: string) => void;
  onMenu: (e: React.MouseEvent, message: KafkaMessage) => void;
  onCopy: (key: string, text: string) => void;
  onDetails: (message: KafkaMessage) => void;
}

const MessageList = memo(function MessageList(props: MessageListProps) {
  const { tabId, list, anchor, following, setFollowing, columns, compacted, expanded, copiedKey, onToggle, onMenu, onCopy, onDetails } = props;
  const messages = useAtomValue(filteredMessagesAtom(tabId));
  anchor.current = following ? { firstIndex: anchor.current.firstIndex, list: messages } : nextAnchor(anchor.current, messages);

  useEffect(() => {
    if (!following || messages.length === 0) return;
    const frame = requestAnimationFrame(() => list.current?.scrollToIndex({ index: 0, align: "start" }));
    return () => cancelAnimationFrame(frame);
  }, [following, messages, list]);

  return (
    <Virtuoso
      ref={list}
      className="min-h-0 flex-1 [scrollbar-gutter:stable]"
      data={messages}
      firstItemIndex={anchor.current.firstIndex}
      initialTopMostItemIndex={0}
      computeItemKey={(_, m) => rowKey(tabId, m)}
      atTopThreshold={5}
      atTopStateChange={(atTop) => atTop && setFollowing(true)}
      onScroll={(e) => {
        if ((e.currentTarget as HTMLElement).scrollTop > 5) setFollowing(false);
      }}
      itemContent={(_, m) => {
        const key = rowKey(tabId, m);
        return (
          <MessageRow
            message={m}
            rowKey={key}
            columns={columns}
            compacted={compacted}
            expanded={expanded.has(key)}
            copiedKey={copiedKey?.startsWith(key + "-") ? copiedKey : null}
            onToggle={onToggle}
            onMenu={onMenu}
            onCopy={onCopy}
            onDetails={onDetails}
          />
        );
      }}
    />
  );
});
