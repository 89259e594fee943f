import { useCallback, useEffect, useMemo, useRef, useState } from "react";
import { useAtomValue, useSetAtom, useStore } from "jotai";
import { Virtuoso, type VirtuosoHandle } from "react-virtuoso";
import { Plus, RefreshCw } from "lucide-react";
import { Button } from "../ui/button";
import { WithTooltip } from "../ui/tooltip";
import { useClusterStore, type ClusterConnectionState, type PageCluster } from "../stores/clusterStore";
import { useTabStore } from "../stores/tabStore";
import { activeConsumersAtom, unregisterConsumerAtom } from "../stores/consumerAtoms";
import { watchListChanges } from "../bridge/listChanges";
import { useClusterConnection } from "../connection/useClusterConnection";
import type { PendingConfirm } from "../ui/ConfirmDialog";
import type { TreeNode } from "../stores/treeNode";
import {
  clearClusterTreeAtom,
  expandedNodesAtom,
  focusNodeAtom,
  nodeChildrenAtom,
  nodeStateAtom,
  selectNodeAtom,
  setChildrenAtom,
  setErrorAtom,
  setExpandedAtom,
  setLoadingAtom,
} from "./treeAtoms";
import { buildClusterNode } from "./treeNodes";
import { connectedClusterIds } from "./treeLoaders";
import { startTreeUpkeep } from "./treeUpkeep";
import { useTreeLoaders } from "./useTreeLoaders";
import { useTreeContextMenu } from "./useTreeContextMenu";
import { useTreeKeyboard } from "./useTreeKeyboard";
import { visibleRows, type VisibleRow } from "./treeKeyboard";
import type { MenuItem, RenameRequest } from "./treeActions";
import { ClusterTreeNode, type ClusterActions, type TreeHandlers } from "./ClusterTreeNode";
import { TreeContextMenu } from "./TreeContextMenu";
import { ConfirmDialog } from "../ui/ConfirmDialog";
import { RenameQueryFileDialog } from "./RenameQueryFileDialog";

/** One drawn row with its cluster's block: colour bar, tint and the separator above a cluster. */
function RowFrame({
  row,
  cluster,
  index,
  connection,
  handlers,
  clusterActions,
}: {
  row: VisibleRow;
  cluster: PageCluster | undefined;
  index: number;
  connection: ClusterConnectionState | undefined;
  handlers: TreeHandlers;
  clusterActions: ClusterActions;
}) {
  const color = cluster?.color;
  const isClusterRow = row.level === 0;
  return (
    <div
      data-testid={isClusterRow ? "cluster-block" : undefined}
      data-cluster-name={isClusterRow ? cluster?.name : undefined}
      data-status={isClusterRow ? (connection?.status ?? "none") : undefined}
      data-connection-error={isClusterRow ? connection?.error : undefined}
      className={isClusterRow && index > 0 ? "border-t" : undefined}
      style={color ? { backgroundColor: `${color}15`, borderLeft: `4px solid ${color}` } : undefined}
    >
      <ClusterTreeNode node={row.node} level={row.level} handlers={handlers} clusterActions={clusterActions} />
    </div>
  );
}

interface SidebarProps {
  onAddCluster: () => void;
  onEditCluster: (clusterId: string) => void;
}

/** The navigator panel "Clusters". */
export function Sidebar({ onAddCluster, onEditCluster }: SidebarProps) {
  const store = useStore();
  const clusters = useClusterStore((s) => s.clusters);
  const connectionStates = useClusterStore((s) => s.connectionStates);

  const setChildren = useSetAtom(setChildrenAtom);
  const setLoading = useSetAtom(setLoadingAtom);
  const setError = useSetAtom(setErrorAtom);
  const setExpandedCell = useSetAtom(setExpandedAtom);
  const clearClusterTree = useSetAtom(clearClusterTreeAtom);
  const loaders = useTreeLoaders(setChildren, setLoading, setError);

  const setExpanded = useCallback((nodeId: string, expanded: boolean) => setExpandedCell({ nodeId, expanded }), [setExpandedCell]);
  const connection = useClusterConnection({
    setExpanded,
    clearClusterData: clearClusterTree,
    loadClusterCategories: loaders.loadClusterCategories,
  });

  const [ownConfirm, setOwnConfirm] = useState<PendingConfirm | null>(null);
  const [rename, setRename] = useState<RenameRequest | null>(null);
  const [renameOpen, setRenameOpen] = useState(false);
  const [menu, setMenu] = useState<{ items: MenuItem[]; x: number; y: number } | null>(null);

  const actions = useTreeContextMenu({
    handleConnect: connection.handleConnect,
    handleDisconnect: connection.handleDisconnect,
    handleCancelConnect: connection.handleCancelConnect,
    handleRemoveCluster: connection.handleRemoveCluster,
    loadChildren: loaders.loadChildren,
    loadClusterCategories: loaders.loadClusterCategories,
    reloadCategory: loaders.reloadCategory,
    nodeState: (nodeId) => store.get(nodeStateAtom(nodeId)),
    setSelected: (nodeId) => store.set(selectNodeAtom, nodeId),
    setFocused: (nodeId) => store.set(focusNodeAtom, nodeId),
    setExpanded,
    onEditCluster,
    onConfirmDialog: setOwnConfirm,
    onRenameDialog: (request) => {
      setRename(request);
      setRenameOpen(true);
    },
    consumers: () => store.get(activeConsumersAtom),
    unregisterConsumer: (consumerId) => store.set(unregisterConsumerAtom, consumerId),
  });

  useEffect(
    () =>
      startTreeUpkeep({
        watchConsumers: (onChange) => store.sub(activeConsumersAtom, () => onChange(store.get(activeConsumersAtom))),
        consumers: () => store.get(activeConsumersAtom),
        watchTabs: (onChange) => useTabStore.subscribe((s, prev) => s.tabs !== prev.tabs && onChange(s.tabs)),
        tabs: () => useTabStore.getState().tabs,
        connectedClusterIds,
        rebuildCategories: loaders.rebuildCategories,
        rebuildActiveConsumers: loaders.rebuildActiveConsumers,
        setChildren,
        watchListChanges,
        followListChange: loaders.followListChange,
      }),
    [store, loaders.rebuildCategories, loaders.rebuildActiveConsumers, loaders.followListChange, setChildren],
  );

  const handlers: TreeHandlers = useMemo(
    () => ({
      onSelect: (node, clicks) => actions.click(node, clicks),
      onExpand: (node) => void actions.toggle(node),
      onDoubleClick: (node) => void actions.activate(node),
      onContextMenu: (node, event) => setMenu({ items: actions.getContextMenuItems(node), x: event.clientX, y: event.clientY }),
      loadChildren: loaders.loadChildren,
    }),
    [actions, loaders.loadChildren],
  );

  const clusterActions: ClusterActions = useMemo(
    () => ({
      connectItem: actions.connectItem,
      clusterViews: actions.clusterViews,
      editCluster: onEditCluster,
      removeCluster: actions.removeCluster,
    }),
    [actions, onEditCluster],
  );

  const roots: TreeNode[] = useMemo(
    () => clusters.map((c) => buildClusterNode(c, connectionStates[c.id]?.status)),
    [clusters, connectionStates],
  );

  // Only the rows in view are drawn: the expanded tree flattened into its visible rows.
  const expanded = useAtomValue(expandedNodesAtom);
  const children = useAtomValue(nodeChildrenAtom);
  const rows = useMemo(() => visibleRows(roots, { expanded, children }), [roots, expanded, children]);
  const clusterIndex = useMemo(() => new Map(clusters.map((c, i) => [c.id, i])), [clusters]);

  const list = useRef<VirtuosoHandle>(null);
  const onKeyDown = useTreeKeyboard(roots, {
    loadChildren: loaders.loadChildren,
    onActivate: handlers.onDoubleClick,
    onSelect: (node) => void actions.select(node),
    reveal: (index) => list.current?.scrollIntoView({ index, behavior: "auto" }),
  });

  // A press anywhere outside the tree clears its selection and focus.
  const treeRef = useRef<HTMLDivElement>(null);
  useEffect(() => {
    const onPress = (e: MouseEvent) => {
      if (treeRef.current?.contains(e.target as Node)) return;
      store.set(selectNodeAtom, null);
      store.set(focusNodeAtom, null);
    };
    document.addEventListener("mousedown", onPress);
    return () => document.removeEventListener("mousedown", onPress);
  }, [store]);

  const closeMenu = useCallback(() => setMenu(null), []);
  const confirm = connection.pendingConfirm ?? ownConfirm;

  return (
    <nav aria-label="Cluster navigator" data-testid="navigator" className="flex h-full flex-col">
      <div className="flex h-9 shrink-0 items-center justify-between border-b px-3">
        <span className="text-sm font-semibold">Clusters</span>
        <div className="flex items-center gap-1">
          {clusters.length > 0 && (
            <WithTooltip tip="Refresh">
              <Button variant="ghost" size="icon-sm" aria-label="Refresh" data-testid="navigator-refresh" onClick={() => void loaders.handleRefresh()}>
                <RefreshCw />
              </Button>
            </WithTooltip>
          )}
          <WithTooltip tip="Add Cluster">
            <Button variant="ghost" size="icon-sm" aria-label="Add Cluster" data-testid="add-cluster" onClick={onAddCluster}>
              <Plus />
            </Button>
          </WithTooltip>
        </div>
      </div>
      {clusters.length === 0 ? (
        <div className="flex flex-1 flex-col items-center justify-center gap-3 p-4 text-sm text-muted-foreground">
          <p>No clusters configured</p>
          <Button variant="outline" size="sm" data-testid="add-first-cluster" onClick={onAddCluster}>
            Add your first cluster
          </Button>
        </div>
      ) : (
        <div ref={treeRef} className="min-h-0 flex-1">
          <Virtuoso
            ref={list}
            data={rows}
            role="tree"
            aria-label="Clusters"
            tabIndex={0}
            data-testid="cluster-tree"
            className="h-full outline-none"
            onKeyDown={onKeyDown}
            defaultItemHeight={32}
            increaseViewportBy={96}
            computeItemKey={(_, row) => row.node.id}
            itemContent={(_, row) => {
              const clusterId = String(row.node.metadata.clusterId);
              const index = clusterIndex.get(clusterId) ?? 0;
              return (
                <RowFrame
                  row={row}
                  cluster={clusters[index]}
                  index={index}
                  connection={connectionStates[clusterId]}
                  handlers={handlers}
                  clusterActions={clusterActions}
                />
              );
            }}
          />
        </div>
      )}
      {menu && <TreeContextMenu x={menu.x} y={menu.y} items={menu.items} onClose={closeMenu} />}
      <ConfirmDialog
        pending={confirm}
        onConfirm={() => {
          if (connection.pendingConfirm) connection.handleConfirmAction();
          else if (ownConfirm) {
            setOwnConfirm(null);
            void ownConfirm.onConfirm();
          }
        }}
        onCancel={() => {
          if (connection.pendingConfirm) connection.handleCancelAction();
          else setOwnConfirm(null);
        }}
      />
      <RenameQueryFileDialog
        open={renameOpen}
        onOpenChange={setRenameOpen}
        currentName={rename?.currentName ?? ""}
        onRename={(name) => rename?.onRename(name) ?? false}
      />
    </nav>
  );
}
