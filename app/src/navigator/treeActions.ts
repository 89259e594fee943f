// What clicks, double-clicks, keys and menu items do on the navigator's rows.
import { kafkaStopConsuming } from "../bridge/commands";
import { rejectionText } from "../bridge/rejection";
import { useClusterStore } from "../stores/clusterStore";
import { useTabStore } from "../stores/tabStore";
import type { RegisteredConsumer } from "../stores/consumerAtoms";
import { useAlertStore } from "../query/alertStore";
import { useQueryFileStore } from "../query/queryFileStore";
import { pageLog } from "../connection/pageLog";
import type { PendingConfirm } from "../ui/ConfirmDialog";
import type { TreeNode } from "../stores/treeNode";
import type { CategoryType } from "./treeNodes";
import { categoryNodeId, clusterIdFromNodeId, countsAsConnected, topicNodeId } from "./treeNodes";
import type { NodeState } from "./treeAtoms";

export interface MenuItem {
  id: string;
  label: string;
  onClick: () => void;
  disabled?: boolean;
  danger?: boolean;
}

export interface ClusterHandlers {
  handleConnect: (clusterId: string) => Promise<void>;
  handleDisconnect: (clusterId: string) => Promise<void>;
  handleCancelConnect: (clusterId: string) => void;
  handleRemoveCluster: (clusterId: string, name: string, isConnected: boolean) => void;
}

export interface RenameRequest {
  currentName: string;
  onRename: (newName: string) => boolean;
}

export interface TreeActionDeps extends ClusterHandlers {
  loadChildren: (node: TreeNode) => Promise<void>;
  loadClusterCategories: (clusterId: string) => Promise<void>;
  reloadCategory: (clusterId: string, type: CategoryType) => Promise<void>;
  nodeState: (nodeId: string) => Pick<NodeState, "hasLoadedChildren" | "isExpanded" | "children">;
  setSelected: (nodeId: string | null) => void;
  setFocused: (nodeId: string | null) => void;
  setExpanded: (nodeId: string, expanded: boolean) => void;
  onEditCluster: (clusterId: string) => void;
  onConfirmDialog: (confirm: PendingConfirm) => void;
  onRenameDialog: (request: RenameRequest) => void;
  consumers: () => ReadonlyMap<string, RegisteredConsumer>;
  unregisterConsumer: (consumerId: string) => void;
}

const meta = (node: TreeNode) => node.metadata as Record<string, unknown>;

/** How long a click on an unconnected cluster waits for the second press of a double-click. */
export const DOUBLE_CLICK_MS = 400;
const str = (v: unknown) => String(v ?? "");

/** The name the open actions give a cluster: its name in the list, else its id. */
export function clusterNameOf(clusterId: string): string {
  return useClusterStore.getState().clusters.find((c) => c.id === clusterId)?.name ?? clusterId;
}

function statusOf(clusterId: string) {
  return useClusterStore.getState().connectionStates[clusterId]?.status;
}

export function createTreeActions(deps: TreeActionDeps) {
  const tabs = () => useTabStore.getState();

  const hasChildren = (node: TreeNode) => node.hasChildren || (deps.nodeState(node.id).children?.length ?? 0) > 0;

  /** Loads a row's children when they were never loaded, then flips it open or closed. */
  async function toggle(node: TreeNode): Promise<void> {
    const state = deps.nodeState(node.id);
    if (!state.isExpanded && !state.hasLoadedChildren) await deps.loadChildren(node);
    deps.setExpanded(node.id, !deps.nodeState(node.id).isExpanded);
  }

  async function expand(node: TreeNode): Promise<void> {
    if (!deps.nodeState(node.id).hasLoadedChildren) await deps.loadChildren(node);
    deps.setExpanded(node.id, true);
  }

  async function createQuery(clusterId: string): Promise<void> {
    const file = useQueryFileStore.getState().createFile(clusterId);
    // The tree follows the new file through the store's change notice.
    if (file) tabs().openQueryFile(clusterId, file.id, file.name);
  }

  /** A click, or Space on the focused row. */
  async function select(node: TreeNode): Promise<void> {
    deps.setSelected(node.id);
    deps.setFocused(node.id);
    const m = meta(node);
    const clusterId = str(m.clusterId);
    if (node.type === "queryFile") tabs().openQueryFile(clusterId, str(m.fileId), str(m.name));
    else if (node.type === "openTab") tabs().setActiveTab(str(m.tabId));
    else if (hasChildren(node)) await toggle(node);
  }

  let pendingClick: ReturnType<typeof setTimeout> | undefined;

  /**
   * A click with the pointer. On a cluster that is not connected it waits to see whether
   * a double-click (which connects) follows: listing an unconnected cluster only fails,
   * and a connect in progress would log and show that failure instead of its own.
   */
  function click(node: TreeNode, clicks: number): void {
    if (pendingClick !== undefined) clearTimeout(pendingClick);
    pendingClick = undefined;
    const clusterId = str(meta(node).clusterId);
    const status = node.type === "cluster" ? statusOf(clusterId) : undefined;
    if (node.type !== "cluster" || countsAsConnected(status)) {
      void select(node);
      return;
    }
    deps.setSelected(node.id);
    deps.setFocused(node.id);
    // A connecting cluster loads its categories once connected; a second press belongs to a double-click.
    if (status === "connecting" || clicks >= 2) return;
    const before = useClusterStore.getState().connectionStates[clusterId];
    pendingClick = setTimeout(() => {
      pendingClick = undefined;
      if (useClusterStore.getState().connectionStates[clusterId] === before) void select(node);
    }, DOUBLE_CLICK_MS);
  }

  /** A double-click, or Enter on the focused row. */
  async function activate(node: TreeNode): Promise<void> {
    const m = meta(node);
    const clusterId = str(m.clusterId);
    switch (node.type) {
      case "cluster": {
        const status = statusOf(clusterId);
        if (countsAsConnected(status)) tabs().openDashboard(clusterId, clusterNameOf(clusterId));
        else if (status !== "connecting") await deps.handleConnect(clusterId);
        return;
      }
      case "category":
        if (m.categoryType === "topics") tabs().openManage(clusterId, clusterNameOf(clusterId));
        else if (m.categoryType === "queryEditor") tabs().openQueryFilesOverview(clusterId, clusterNameOf(clusterId));
        else if (m.categoryType === "alerts") tabs().openAlerts(clusterId, clusterNameOf(clusterId));
        return;
      case "topic":
        tabs().openTopicBrowser(clusterId, str(m.topicName));
        deps.setExpanded(node.id, true);
        return;
      case "consumerGroup":
      case "broker":
        tabs().openTab(node);
        return;
      case "queryFile":
        tabs().openQueryFile(clusterId, str(m.fileId), str(m.name));
        return;
      case "openTab":
        tabs().setActiveTab(str(m.tabId));
        return;
      case "actionButton":
        if (m.actionType === "newQuery") await createQuery(clusterId);
        return;
      default:
        return;
    }
  }

  /** The Alerts rows and count follow the store's change notice; the other counts are asked for again. */
  async function refreshAlerts(clusterId: string): Promise<void> {
    await deps.loadClusterCategories(clusterId);
  }

  function toggleAlert(node: TreeNode): void {
    const m = meta(node);
    const clusterId = str(m.clusterId);
    const alertId = str(m.alertId);
    const store = useAlertStore.getState();
    const definition = store.alertDefinitions.get(clusterId)?.find((d) => d.id === alertId);
    store.toggleAlertDefinition(clusterId, alertId);
    void refreshAlerts(clusterId);
    // A legacy alert is not changed by this, so it gets no entry claiming it was.
    if (definition) pageLog("info", `Alert "${node.name}"${definition.enabled ? " disabled" : " enabled"}`, { category: "alert" });
  }

  function deleteAlert(node: TreeNode): void {
    const m = meta(node);
    const clusterId = str(m.clusterId);
    deps.onConfirmDialog({
      title: `Delete Alert "${node.name}"?`,
      message: "This will permanently delete this alert definition.",
      confirmLabel: "Delete",
      danger: true,
      onConfirm: async () => {
        useAlertStore.getState().removeAlertDefinition(clusterId, str(m.alertId));
        await refreshAlerts(clusterId);
        pageLog("info", `Alert "${node.name}" deleted`, { category: "alert" });
      },
    });
  }

  function renameFile(node: TreeNode): void {
    const m = meta(node);
    const clusterId = str(m.clusterId);
    deps.onRenameDialog({
      currentName: str(m.name),
      onRename: (newName) => useQueryFileStore.getState().renameFile(clusterId, str(m.fileId), newName),
    });
  }

  function deleteFile(node: TreeNode): void {
    const m = meta(node);
    const clusterId = str(m.clusterId);
    deps.onConfirmDialog({
      title: `Delete "${str(m.name)}"?`,
      message: m.hasAlerts ? "This file contains alerts that will also be deleted." : "This will permanently delete this query file.",
      confirmLabel: "Delete",
      danger: true,
      onConfirm: () => useQueryFileStore.getState().deleteFile(clusterId, str(m.fileId)),
    });
  }

  async function stopConsumer(node: TreeNode): Promise<void> {
    const m = meta(node);
    const clusterId = str(m.clusterId);
    const consumerId = str(m.consumerId);
    try {
      await kafkaStopConsuming(clusterId, consumerId);
    } catch (e) {
      pageLog("error", `Failed to stop consumer: ${rejectionText(e)}`, { category: "consumer" });
    }
    deps.unregisterConsumer(consumerId);
    await Promise.all([deps.reloadCategory(clusterId, "consumers"), deps.loadClusterCategories(clusterId)]);
    pageLog("info", `Stopped consumer for topic "${str(m.topicName)}"`, { category: "consumer" });
  }

  function requestStopConsumer(node: TreeNode): void {
    if (meta(node).source !== "alert") {
      void stopConsumer(node);
      return;
    }
    deps.onConfirmDialog({
      title: "Stop Alert Consumer",
      message: "This consumer is running for an alert. Stopping it will disable alert monitoring for this topic. Continue?",
      confirmLabel: "Stop",
      danger: true,
      onConfirm: () => stopConsumer(node),
    });
  }

  async function showTopic(node: TreeNode): Promise<void> {
    const m = meta(node);
    const clusterId = str(m.clusterId);
    const id = topicNodeId(clusterId, str(m.topicName));
    deps.setSelected(id);
    deps.setFocused(id);
    const topicsId = categoryNodeId(clusterId, "topics");
    if (!deps.nodeState(topicsId).hasLoadedChildren) await deps.reloadCategory(clusterId, "topics");
    deps.setExpanded(topicsId, true);
  }

  /** The cluster's connect entry: "Cancel", "Disconnect" or "Connect" by its state. */
  function connectItem(clusterId: string): MenuItem {
    const status = statusOf(clusterId);
    if (status === "connecting") return { id: "cancel", label: "Cancel", onClick: () => deps.handleCancelConnect(clusterId) };
    if (countsAsConnected(status)) return { id: "disconnect", label: "Disconnect", onClick: () => void deps.handleDisconnect(clusterId) };
    return { id: "connect", label: "Connect", onClick: () => void deps.handleConnect(clusterId) };
  }

  function clusterViews(clusterId: string): MenuItem[] {
    const name = () => clusterNameOf(clusterId);
    return [
      { id: "dashboard", label: "Dashboard", onClick: () => tabs().openDashboard(clusterId, name()) },
      { id: "manage", label: "Manage Topics", onClick: () => tabs().openManage(clusterId, name()) },
      { id: "alerts", label: "Alerts", onClick: () => tabs().openAlerts(clusterId, name()) },
      { id: "refresh", label: "Refresh", onClick: () => void deps.loadClusterCategories(clusterId) },
    ];
  }

  function removeCluster(clusterId: string): void {
    deps.handleRemoveCluster(clusterId, clusterNameOf(clusterId), countsAsConnected(statusOf(clusterId)));
  }

  function getContextMenuItems(node: TreeNode): MenuItem[] {
    const m = meta(node);
    const clusterId = clusterIdFromNodeId(node.id) ?? "";
    switch (node.type) {
      case "cluster": {
        const status = statusOf(clusterId);
        const connecting = status === "connecting";
        return [
          connectItem(clusterId),
          ...(countsAsConnected(status) ? clusterViews(clusterId) : []),
          { id: "edit", label: "Edit Cluster", onClick: () => deps.onEditCluster(clusterId), disabled: connecting },
          { id: "remove", label: "Remove Cluster", onClick: () => removeCluster(clusterId), disabled: connecting, danger: true },
        ];
      }
      case "category": {
        const items: MenuItem[] = [{ id: "refresh", label: "Refresh", onClick: () => void deps.loadChildren(node) }];
        if (m.categoryType === "topics")
          items.push({ id: "manage", label: "Manage Topics", onClick: () => tabs().openManage(clusterId, clusterNameOf(clusterId)) });
        if (m.categoryType === "queryEditor") {
          const can = useQueryFileStore.getState().canCreateFile(clusterId);
          items.push({
            id: "newQuery",
            label: can ? "New Query" : "New Query (limit reached)",
            onClick: () => void createQuery(clusterId),
            disabled: !can,
          });
        }
        if (m.categoryType === "alerts")
          items.push({
            id: "createAlert",
            label: "Create Alert",
            onClick: () => tabs().openAlerts(clusterId, clusterNameOf(clusterId), { showBuilder: "true" }),
          });
        return items;
      }
      case "topic": {
        const topicName = str(m.topicName);
        const items: MenuItem[] = [
          { id: "browse", label: "Browse Topic", onClick: () => tabs().openTopicBrowser(clusterId, topicName) },
          { id: "details", label: "Open Details", onClick: () => tabs().openTab(node) },
        ];
        if (!m.isInternal)
          items.push({ id: "manage", label: "Manage Topic", onClick: () => tabs().openManage(clusterId, clusterNameOf(clusterId)) });
        return items;
      }
      case "openTab":
        return [
          { id: "activate", label: "Activate Tab", onClick: () => tabs().setActiveTab(str(m.tabId)) },
          { id: "close", label: "Close Tab", onClick: () => tabs().closeTab(str(m.tabId)), danger: true },
        ];
      case "alert": {
        const items: MenuItem[] = [
          { id: "toggle", label: m.enabled ? "Disable Alert" : "Enable Alert", onClick: () => toggleAlert(node) },
        ];
        const sourceId = m.sourceQueryFileId === undefined ? undefined : str(m.sourceQueryFileId);
        const source = sourceId === undefined ? undefined : useQueryFileStore.getState().getFile(clusterId, sourceId);
        if (source)
          items.push({ id: "editSource", label: "Edit Source", onClick: () => tabs().openQueryFile(clusterId, source.id, source.name) });
        items.push({ id: "delete", label: "Delete Alert", onClick: () => deleteAlert(node), danger: true });
        return items;
      }
      case "queryFile":
        return [
          { id: "open", label: "Open", onClick: () => tabs().openQueryFile(clusterId, str(m.fileId), str(m.name)) },
          { id: "rename", label: "Rename", onClick: () => renameFile(node) },
          { id: "delete", label: "Delete", onClick: () => deleteFile(node), danger: true },
        ];
      case "activeConsumer":
        return [
          m.source === "alert"
            ? { id: "stop", label: "Stop Consumer (Warning: Alert will stop)", onClick: () => requestStopConsumer(node), danger: true }
            : { id: "stop", label: "Stop Consumer", onClick: () => requestStopConsumer(node) },
          { id: "showTopic", label: "Show Topic", onClick: () => void showTopic(node) },
        ];
      case "consumerGroup":
      case "broker":
        return [{ id: "open", label: "Open", onClick: () => tabs().openTab(node) }];
      default:
        return [];
    }
  }

  return { click, select, activate, toggle, expand, createQuery, connectItem, clusterViews, removeCluster, getContextMenuItems };
}

export type TreeActions = ReturnType<typeof createTreeActions>;
