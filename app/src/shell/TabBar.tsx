import { useEffect, useRef, useState } from "react";
import { Database, GripVertical, X } from "lucide-react";
import { useClusterStore } from "../stores/clusterStore";
import { useTabStore, type Tab } from "../stores/tabStore";
import { tabStripView } from "../stores/tabStrip";
import { WithTooltip } from "../ui/tooltip";
import { joinClasses } from "../ui/joinClasses";
import { TabIcon } from "./tabIcon";

interface Props {
  onCloseWithConsumer: (tab: Tab) => Promise<boolean>;
}

interface MenuState {
  tabId: string;
  x: number;
  y: number;
}

export function TabBar({ onCloseWithConsumer }: Props) {
  const tabs = useTabStore((s) => s.tabs);
  const activeTabId = useTabStore((s) => s.activeTabId);
  const activeInstanceId = useTabStore((s) => s.activeInstanceId);
  const clusters = useClusterStore((s) => s.clusters);
  const connectionStates = useClusterStore((s) => s.connectionStates);
  const { setActiveTab, setActiveInstance, renameTab, closeTab, reorderTabs } = useTabStore.getState();

  const [editingId, setEditingId] = useState<string | null>(null);
  const [menu, setMenu] = useState<MenuState | null>(null);
  const [draggedId, setDraggedId] = useState<string | null>(null);
  const [dropTargetId, setDropTargetId] = useState<string | null>(null);
  const menuRef = useRef<HTMLDivElement>(null);
  const stripRef = useRef<HTMLDivElement>(null);

  // The strip has no scrollbar of its own (it would take the lower half of every
  // tab for its hit area): the active tab is kept in view instead.
  useEffect(() => {
    const strip = stripRef.current;
    if (!strip || !activeTabId) return;
    const el = [...strip.querySelectorAll<HTMLElement>("[data-tab-id]")].find((t) => t.dataset.tabId === activeTabId);
    el?.scrollIntoView?.({ block: "nearest", inline: "nearest" });
  }, [activeTabId, tabs.length]);

  useEffect(() => {
    if (!menu) return;
    const onPress = (e: MouseEvent) => {
      if (!menuRef.current?.contains(e.target as Node)) setMenu(null);
    };
    document.addEventListener("mousedown", onPress);
    return () => document.removeEventListener("mousedown", onPress);
  }, [menu]);

  if (tabs.length === 0) return null;

  const view = tabStripView(tabs, clusters, connectionStates, activeInstanceId, activeTabId);
  const colorOf = (clusterId: string) => clusters.find((c) => c.id === clusterId)?.color;

  const requestClose = async (tab: Tab) => {
    if (tab.hasActiveConsumer && !(await onCloseWithConsumer(tab))) return;
    closeTab(tab.id);
  };

  const showCluster = (clusterId: string) => {
    setActiveInstance(clusterId);
    const own = tabs.filter((t) => t.clusterId === clusterId);
    if (!own.some((t) => t.id === activeTabId) && own[0]) setActiveTab(own[0].id);
  };

  const drop = (target: Tab) => {
    const from = tabs.findIndex((t) => t.id === draggedId);
    const to = tabs.findIndex((t) => t.id === target.id);
    setDraggedId(null);
    setDropTargetId(null);
    if (from < 0 || to < 0 || from === to) return;
    reorderTabs(from, to);
  };

  return (
    <div data-testid="tab-bar" className="shrink-0 border-b bg-card">
      {view.clustersWithTabs.length > 1 && (
        <div className="flex items-center gap-1 border-b px-2 py-1" data-testid="cluster-switcher">
          {view.clustersWithTabs.map((c) => (
            <WithTooltip key={c.id} tip={`${c.name} - ${c.bootstrapServers.join(", ")}`} side="bottom">
              <button
                type="button"
                aria-pressed={c.id === view.shownClusterId}
                onClick={() => showCluster(c.id)}
                className={joinClasses(
                  "flex h-6 items-center gap-1.5 rounded px-2 text-xs hover:bg-accent",
                  c.id === view.shownClusterId && "bg-accent font-medium",
                )}
              >
                {c.color ? (
                  <span className="size-2 rounded-full" style={{ background: c.color }} aria-hidden />
                ) : (
                  <Database className="size-3" aria-hidden />
                )}
                <span>{c.name}</span>
                <span className="text-muted-foreground">({tabs.filter((t) => t.clusterId === c.id).length})</span>
              </button>
            </WithTooltip>
          ))}
        </div>
      )}
      <div
        ref={stripRef}
        role="tablist"
        data-testid="tab-strip"
        className="flex h-9 overflow-x-auto overflow-y-hidden [scrollbar-width:none] [&::-webkit-scrollbar]:hidden"
        onWheel={(e) => {
          // A plain wheel scrolls the strip sideways.
          if (e.deltaX === 0 && e.deltaY !== 0) e.currentTarget.scrollLeft += e.deltaY;
        }}
      >
        {view.visibleTabs.map((tab) => {
          const active = tab.id === activeTabId;
          const color = colorOf(tab.clusterId);
          const editing = tab.id === editingId;
          return (
            <div
              key={tab.id}
              role="tab"
              aria-selected={active}
              data-testid="tab"
              data-tab-id={tab.id}
              draggable={!editing}
              onDragStart={(e) => {
                setDraggedId(tab.id);
                e.dataTransfer.effectAllowed = "move";
                e.dataTransfer.setData("text/plain", tab.id);
              }}
              onDragOver={(e) => {
                if (!draggedId) return;
                e.preventDefault();
                if (dropTargetId !== tab.id) setDropTargetId(tab.id);
              }}
              onDragLeave={() => setDropTargetId((t) => (t === tab.id ? null : t))}
              onDrop={(e) => {
                e.preventDefault();
                drop(tab);
              }}
              onDragEnd={() => {
                setDraggedId(null);
                setDropTargetId(null);
              }}
              onClick={() => setActiveTab(tab.id)}
              onContextMenu={(e) => {
                e.preventDefault();
                setMenu({ tabId: tab.id, x: e.clientX, y: e.clientY });
              }}
              className={joinClasses(
                "group relative flex h-9 max-w-[200px] min-w-[100px] shrink-0 cursor-pointer items-center gap-1.5 border-r px-2 text-sm select-none",
                active ? "bg-accent" : "hover:bg-accent/50",
                draggedId === tab.id && "opacity-50",
                dropTargetId === tab.id && draggedId !== tab.id && "border-l-2 border-l-primary",
              )}
              style={color ? { borderTop: `2px solid ${color}` } : undefined}
            >
              <GripVertical className="size-3 shrink-0 text-muted-foreground opacity-0 group-hover:opacity-100" aria-hidden />
              <TabIcon name={tab.icon} className="size-3.5 shrink-0" />
              {editing ? (
                <RenameField
                  title={tab.title}
                  onDone={(title) => {
                    setEditingId(null);
                    if (title !== null && title.trim() !== "") renameTab(tab.id, title.trim());
                  }}
                />
              ) : (
                <span className="min-w-0 flex-1 truncate" title={tab.title} onDoubleClick={() => setEditingId(tab.id)}>
                  {tab.title}
                </span>
              )}
              {tab.hasActiveConsumer && (
                <WithTooltip tip="Active consumer">
                  <span className="size-2 shrink-0 animate-tab-pulse rounded-full bg-green-500" aria-label="Active consumer" />
                </WithTooltip>
              )}
              <WithTooltip tip="Close tab">
                <button
                  type="button"
                  aria-label={`Close ${tab.title}`}
                  onClick={(e) => {
                    e.stopPropagation();
                    void requestClose(tab);
                  }}
                  className="shrink-0 rounded p-0.5 opacity-0 group-hover:opacity-100 hover:bg-muted focus-visible:opacity-100"
                >
                  <X className="size-3" />
                </button>
              </WithTooltip>
            </div>
          );
        })}
      </div>
      {menu && (
        <div
          ref={menuRef}
          role="menu"
          data-testid="tab-context-menu"
          className="fixed z-50 min-w-[8rem] rounded-md border bg-popover p-1 text-sm text-popover-foreground shadow-md"
          style={{ left: menu.x, top: menu.y }}
        >
          <button
            type="button"
            role="menuitem"
            className="flex w-full rounded-sm px-2 py-1.5 text-left hover:bg-accent"
            onClick={() => {
              setEditingId(menu.tabId);
              setMenu(null);
            }}
          >
            Rename
          </button>
          <button
            type="button"
            role="menuitem"
            className="flex w-full rounded-sm px-2 py-1.5 text-left text-destructive hover:bg-destructive/10"
            onClick={() => {
              const tab = tabs.find((t) => t.id === menu.tabId);
              setMenu(null);
              if (tab) void requestClose(tab);
            }}
          >
            Close Tab
          </button>
        </div>
      )}
    </div>
  );
}

/** In-place title editor: Enter or leaving stores, Escape cancels (null). */
function RenameField({ title, onDone }: { title: string; onDone: (title: string | null) => void }) {
  const [text, setText] = useState(title);
  const done = useRef(false);
  const finish = (value: string | null) => {
    if (done.current) return;
    done.current = true;
    onDone(value);
  };
  return (
    <input
      aria-label="Tab title"
      autoFocus
      value={text}
      onFocus={(e) => e.currentTarget.select()}
      onChange={(e) => setText(e.target.value)}
      onClick={(e) => e.stopPropagation()}
      onKeyDown={(e) => {
        if (e.key === "Enter") finish(text);
        else if (e.key === "Escape") finish(null);
      }}
      onBlur={() => finish(text)}
      className="h-6 min-w-0 flex-1 rounded border border-input bg-background px-1 text-sm outline-none"
    />
  );
}
