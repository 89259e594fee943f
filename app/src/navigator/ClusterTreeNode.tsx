import * as React from "react";
import { useAtomValue } from "jotai";
import {
  ArrowRight,
  Bell,
  BellOff,
  Box,
  Code,
  Crown,
  Database,
  DatabaseBackup,
  Ellipsis,
  FileCode,
  FileLock,
  FilePlus,
  FileText,
  Folder,
  FolderOpen,
  Mail,
  MailOpen,
  Pause,
  Play,
  Plus,
  RefreshCw,
  Server,
  Share,
  Square,
  UserCheck,
  UserX,
  Users,
  type LucideIcon,
} from "lucide-react";
import { Badge } from "../ui/badge";
import {
  DropdownMenu,
  DropdownMenuContent,
  DropdownMenuGroup,
  DropdownMenuItem,
  DropdownMenuLabel,
  DropdownMenuSeparator,
  DropdownMenuTrigger,
} from "../ui/dropdown-menu";
import { joinClasses } from "../ui/joinClasses";
import { useTabStore } from "../stores/tabStore";
import { useClusterStore } from "../stores/clusterStore";
import type { TreeNode } from "../stores/treeNode";
import { nodeStateAtom, type NodeState } from "./treeAtoms";
import { nodeBadge, type BadgeTone } from "./treeNodes";
import type { MenuItem } from "./treeActions";
import { TreeView } from "./TreeView";
import { ClusterIcon } from "./ClusterIcon";

export const treeIcons: Record<string, LucideIcon> = {
  Database,
  DatabaseBackup,
  FileText,
  FileLock,
  Box,
  Users,
  UserCheck,
  UserX,
  Server,
  Crown,
  Folder,
  RefreshCw,
  Bell,
  BellOff,
  Code,
  FileCode,
  Play,
  Pause,
  Square,
  Share,
  Mail,
  MailOpen,
  FilePlus,
};

export interface TreeHandlers {
  onSelect: (node: TreeNode, clicks: number) => void;
  onExpand: (node: TreeNode) => void;
  onDoubleClick: (node: TreeNode) => void;
  onContextMenu: (node: TreeNode, event: React.MouseEvent) => void;
  loadChildren: (node: TreeNode) => Promise<void>;
}

export interface ClusterActions {
  /** "Cancel", "Disconnect" or "Connect" by the cluster's state. */
  connectItem: (clusterId: string) => MenuItem;
  /** Dashboard, Manage Topics, Alerts and Refresh. */
  clusterViews: (clusterId: string) => MenuItem[];
  editCluster: (clusterId: string) => void;
  removeCluster: (clusterId: string) => void;
}

const toneClasses: Record<BadgeTone, string> = {
  amber: "bg-amber-500/15 text-amber-600 dark:text-amber-400",
  yellow: "bg-yellow-500/15 text-yellow-700 dark:text-yellow-400",
  orange: "bg-orange-500/15 text-orange-600 dark:text-orange-400",
  cyan: "bg-cyan-500/15 text-cyan-700 dark:text-cyan-400",
  green: "bg-green-500/15 text-green-700 dark:text-green-400",
  blue: "bg-blue-500/15 text-blue-700 dark:text-blue-400",
  destructive: "",
  plain: "",
};

function NodeBadge({ node }: { node: TreeNode }) {
  const badge = nodeBadge(node);
  if (!badge) return null;
  return (
    <Badge
      variant={badge.tone === "destructive" ? "destructive" : "secondary"}
      data-testid="tree-node-badge"
      data-tone={badge.tone}
      className={joinClasses("px-1.5 py-0 text-[11px]", toneClasses[badge.tone])}
    >
      {badge.text}
    </Badge>
  );
}

const meta = (node: TreeNode) => node.metadata as Record<string, unknown>;

function ClusterMenu({ node, actions }: { node: TreeNode; actions: ClusterActions }) {
  const m = meta(node);
  const clusterId = String(m.clusterId);
  const connected = m.isConnected === true;
  const connecting = m.isConnecting === true;
  const connect = actions.connectItem(clusterId);
  return (
    <DropdownMenu>
      <DropdownMenuTrigger
        data-row-menu=""
        data-testid="cluster-menu-button"
        aria-label={`Cluster menu for ${node.name}`}
        className="flex size-6 shrink-0 items-center justify-center rounded hover:bg-accent"
        onClick={(e) => e.stopPropagation()}
        onDoubleClick={(e) => e.stopPropagation()}
      >
        <Ellipsis className="size-4" />
      </DropdownMenuTrigger>
      {/* The menu lives in a portal, but React still bubbles its clicks to the row. */}
      <DropdownMenuContent
        align="end"
        data-testid="cluster-menu"
        onClick={(e) => e.stopPropagation()}
        onDoubleClick={(e) => e.stopPropagation()}
        onContextMenu={(e) => e.stopPropagation()}
      >
        <DropdownMenuItem onClick={connect.onClick}>{connect.label}</DropdownMenuItem>
        <DropdownMenuSeparator />
        <DropdownMenuGroup>
          <DropdownMenuLabel className="text-xs text-muted-foreground">{connected ? "Connected" : "Connect to enable"}</DropdownMenuLabel>
          {actions.clusterViews(clusterId).map((item) => (
            <DropdownMenuItem key={item.id} disabled={!connected} onClick={item.onClick}>
              {item.label}
            </DropdownMenuItem>
          ))}
        </DropdownMenuGroup>
        <DropdownMenuSeparator />
        <DropdownMenuItem disabled={connecting} onClick={() => actions.editCluster(clusterId)}>
          Edit Cluster
        </DropdownMenuItem>
        <DropdownMenuItem variant="destructive" disabled={connecting} onClick={() => actions.removeCluster(clusterId)}>
          Remove Cluster
        </DropdownMenuItem>
      </DropdownMenuContent>
    </DropdownMenu>
  );
}

/** The arrow beside an open-tab row or a query file whose tab is the shown one. */
function useIsActiveTabRow(node: TreeNode): boolean {
  return useTabStore((s) => {
    if (node.type === "openTab") return s.activeTabId === meta(node).tabId;
    if (node.type === "queryFile") return s.tabs.find((t) => t.id === s.activeTabId)?.nodeId === node.id;
    return false;
  });
}

/** A cluster row's failure: the connect's while its connect failed, else that of its last load. */
function useClusterRowError(node: TreeNode): string | undefined {
  return useClusterStore((s) => {
    if (node.type !== "cluster") return undefined;
    const connection = s.connectionStates[String(meta(node).clusterId)];
    return connection?.status === "error" ? (connection.error ?? "Connection failed") : undefined;
  });
}

/**
 * One row of the navigator, drawn with the generic row.
 * Memoised: the panel re-renders with every flush of running consumers, its rows need not.
 */
export const ClusterTreeNode = React.memo(function ClusterTreeNode({
  node,
  level,
  handlers,
  clusterActions,
}: {
  node: TreeNode;
  level: number;
  handlers: TreeHandlers;
  clusterActions: ClusterActions;
}) {
  const own = useAtomValue(nodeStateAtom(node.id));
  const activeRow = useIsActiveTabRow(node);
  const connectError = useClusterRowError(node);
  const m = meta(node);
  // A connecting cluster shows its loading state only; a failed connect shows why it failed.
  const state: NodeState =
    node.type !== "cluster"
      ? own
      : m.isConnecting === true
        ? { ...own, isLoading: true, error: undefined }
        : connectError !== undefined
          ? { ...own, error: connectError }
          : own;

  const renderMeta = (n: TreeNode) => {
    const nm = meta(n);
    const muted = "shrink-0 text-[11px] text-muted-foreground";
    switch (n.type) {
      case "cluster":
        return <ClusterMenu node={n} actions={clusterActions} />;
      case "topic":
        return <span className={muted}>{`${String(nm.partitionCount)}P`}</span>;
      case "broker":
        return <span className={muted}>{`${String(nm.host)}:${String(nm.port)}`}</span>;
      case "activeConsumer":
        return <span className={muted}>{`${Number(nm.messageCount ?? 0).toLocaleString()} msgs`}</span>;
      case "openTab":
        return activeRow ? <ArrowRight className="size-3.5 shrink-0 text-primary" aria-label="Active tab" /> : null;
      case "queryFile":
        return activeRow ? <ArrowRight className="size-3.5 shrink-0 text-muted-foreground" aria-label="Open in editor" /> : null;
      default:
        return null;
    }
  };

  const renderIcon = (n: TreeNode, s: NodeState) => {
    const nm = meta(n);
    if (n.type === "cluster") {
      const iconState = nm.isReconnecting ? "reconnecting" : nm.isConnected ? "connected" : "idle";
      return <ClusterIcon expanded={s.isExpanded} state={iconState} size={level === 0 ? 32 : 16} />;
    }
    if (n.type === "category") {
      const FolderIcon = s.isExpanded ? FolderOpen : Folder;
      return <FolderIcon className="size-4 shrink-0 text-muted-foreground" aria-hidden />;
    }
    return undefined;
  };

  const renderContent = (n: TreeNode) =>
    n.type === "actionButton" ? (
      <button
        type="button"
        tabIndex={-1}
        data-testid="new-query-button"
        className="flex h-6 items-center gap-1 rounded border border-dashed px-2 text-xs text-muted-foreground hover:bg-accent hover:text-foreground"
        onClick={(e) => {
          e.stopPropagation();
          handlers.onDoubleClick(n);
        }}
        onDoubleClick={(e) => e.stopPropagation()}
      >
        <Plus className="size-3" />
        {n.name}
      </button>
    ) : undefined;

  return (
    <TreeView
      node={node}
      level={level}
      state={state}
      iconMap={treeIcons}
      onSelect={handlers.onSelect}
      onExpand={handlers.onExpand}
      onDoubleClick={handlers.onDoubleClick}
      onContextMenu={handlers.onContextMenu}
      loadChildren={handlers.loadChildren}
      renderBadge={(n) => <NodeBadge node={n} />}
      renderMeta={renderMeta}
      renderIcon={renderIcon}
      renderContent={renderContent}
      // Only cluster rows carry a menu button; the parent-matching rule stays off the many other rows.
      getNodeClassName={(n) => (n.type === "cluster" ? "text-base font-medium has-[[data-row-menu]:hover]:bg-transparent" : undefined)}
      shouldHideChevron={(n, l) => (n.type === "cluster" && l === 0) || (n.type === "category" && l === 1)}
      getIconSize={(n, l) => (n.type === "cluster" && l === 0 ? 32 : 16)}
      FallbackIcon={Folder}
    />
  );
});
