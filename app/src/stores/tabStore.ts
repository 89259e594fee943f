import { create } from "zustand";
import type { TreeNode } from "./treeNode";
import { nodeTypeToTabType, tabIconFor, type TabType } from "./tabTables";

export interface TabMetadata {
  topicName?: string;
  groupId?: string;
  brokerId?: string;
  showBuilder?: string;
  alertId?: string;
  fileId?: string;
  consumerId?: string;
  topic?: string;
  [key: string]: string | undefined;
}

export interface Tab {
  id: string;
  clusterId: string;
  nodeId: string;
  title: string;
  icon: string;
  type: TabType;
  isDirty: boolean;
  closable: boolean;
  hasActiveConsumer: boolean;
  metadata?: TabMetadata;
}

export function newTabId(): string {
  return `tab-${crypto.randomUUID()}`;
}

/** The title a tree node gives the tab it opens. */
export function tabTitleFromNode(node: TreeNode): string {
  const m = node.metadata;
  switch (node.type) {
    case "topic":
      return String(m.topicName ?? node.name);
    case "consumerGroup":
      return String(m.groupId ?? node.name);
    case "broker":
      return `Broker ${String(m.brokerId)}`;
    case "queryFile":
      return String(m.name ?? node.name);
    default:
      return node.name;
  }
}

/** The key a node's view loads by; kept apart from the title so a rename changes only the label. */
export function viewKeyFromNode(node: TreeNode): TabMetadata | undefined {
  const m = node.metadata;
  switch (node.type) {
    case "topic":
      return { topicName: String(m.topicName ?? node.name) };
    case "consumerGroup":
      return { groupId: String(m.groupId ?? node.name) };
    case "broker":
      return m.brokerId === undefined ? undefined : { brokerId: String(m.brokerId) };
    default:
      return undefined;
  }
}

type NewTab = Pick<Tab, "clusterId" | "nodeId" | "title" | "icon" | "type"> & { metadata?: TabMetadata };

export interface TabStoreState {
  tabs: Tab[];
  activeTabId: string | null;
  activeInstanceId: string | null;
  openOrActivateTab: (tab: NewTab) => void;
  openTab: (node: TreeNode) => void;
  openTopicBrowser: (clusterId: string, topicName: string) => void;
  openDashboard: (clusterId: string, clusterName: string) => void;
  openManage: (clusterId: string, clusterName: string) => void;
  openAlerts: (clusterId: string, clusterName: string, metadata?: TabMetadata) => void;
  openTriggeredAlerts: (clusterId: string, alertId: string, alertName: string) => void;
  openQueryFile: (clusterId: string, fileId: string, fileName: string) => void;
  openQueryFilesOverview: (clusterId: string, clusterName: string) => void;
  openResults: (clusterId: string, consumerId: string, topic: string) => void;
  closeTab: (tabId: string) => void;
  closeTabsForCluster: (clusterId: string) => void;
  setActiveTab: (tabId: string) => void;
  reorderTabs: (fromIndex: number, toIndex: number) => void;
  renameTab: (tabId: string, title: string) => void;
  setHasActiveConsumer: (tabId: string, flag: boolean) => void;
  setActiveInstance: (clusterId: string | null) => void;
  getTabsForCluster: (clusterId: string) => Tab[];
  hasActiveConsumerInCluster: (clusterId: string) => boolean;
}

function makeTab(t: NewTab): Tab {
  return { id: newTabId(), isDirty: false, closable: true, hasActiveConsumer: false, ...t };
}

export const useTabStore = create<TabStoreState>()((set, get) => {
  const append = (tab: Tab) => set((s) => ({ tabs: [...s.tabs, tab], activeTabId: tab.id }));

  const openOrActivateTab = (t: NewTab) => {
    const existing = get().tabs.find((tab) => tab.nodeId === t.nodeId);
    if (existing) set({ activeTabId: existing.id });
    else append(makeTab(t));
  };

  return {
    tabs: [],
    activeTabId: null,
    activeInstanceId: null,
    openOrActivateTab,

    openTab: (node) => {
      const type = nodeTypeToTabType[node.type];
      if (!type) return;
      openOrActivateTab({
        clusterId: String(node.metadata.clusterId ?? ""),
        nodeId: node.id,
        title: tabTitleFromNode(node),
        icon: tabIconFor(node.type),
        type,
        metadata: viewKeyFromNode(node),
      });
    },

    openTopicBrowser: (clusterId, topicName) =>
      append(
        makeTab({
          clusterId,
          nodeId: `topicBrowser:${clusterId}:${topicName}:${Date.now()}`,
          title: topicName,
          icon: tabIconFor("topicBrowser"),
          type: "topicBrowser",
          metadata: { topicName },
        }),
      ),

    openDashboard: (clusterId, clusterName) =>
      openOrActivateTab({
        clusterId,
        nodeId: `dashboard:${clusterId}`,
        title: `${clusterName} Dashboard`,
        icon: tabIconFor("dashboard"),
        type: "dashboard",
      }),

    openManage: (clusterId, clusterName) =>
      openOrActivateTab({
        clusterId,
        nodeId: `manage:${clusterId}`,
        title: `${clusterName} Topics`,
        icon: tabIconFor("manage"),
        type: "manage",
      }),

    openAlerts: (clusterId, clusterName, metadata) =>
      openOrActivateTab({
        clusterId,
        nodeId: `alerts:${clusterId}`,
        title: `${clusterName} Alerts`,
        icon: tabIconFor("alerts"),
        type: "alerts",
        metadata,
      }),

    openTriggeredAlerts: (clusterId, alertId, alertName) =>
      openOrActivateTab({
        clusterId,
        nodeId: `triggeredAlerts:${clusterId}:${alertId}`,
        title: `${alertName} - Triggered`,
        icon: tabIconFor("triggeredAlerts"),
        type: "triggeredAlerts",
        metadata: { alertId },
      }),

    openQueryFile: (clusterId, fileId, fileName) =>
      openOrActivateTab({
        clusterId,
        nodeId: `queryFile:${clusterId}:${fileId}`,
        title: fileName,
        icon: tabIconFor("queryEditor"),
        type: "queryEditor",
        metadata: { fileId },
      }),

    openQueryFilesOverview: (clusterId, clusterName) =>
      openOrActivateTab({
        clusterId,
        nodeId: `queryFilesOverview:${clusterId}`,
        title: `${clusterName} Query Files`,
        icon: tabIconFor("queryFilesOverview"),
        type: "queryFilesOverview",
      }),

    openResults: (clusterId, consumerId, topic) =>
      openOrActivateTab({
        clusterId,
        nodeId: `results:${clusterId}:${consumerId}`,
        title: `Results: ${topic}`,
        icon: tabIconFor("results"),
        type: "results",
        metadata: { consumerId, topic },
      }),

    closeTab: (tabId) =>
      set((s) => {
        const index = s.tabs.findIndex((t) => t.id === tabId);
        if (index < 0) return s;
        const tabs = s.tabs.filter((t) => t.id !== tabId);
        if (s.activeTabId !== tabId) return { tabs };
        const next = tabs[index] ?? tabs[tabs.length - 1];
        return { tabs, activeTabId: next ? next.id : null };
      }),

    closeTabsForCluster: (clusterId) =>
      set((s) => {
        const tabs = s.tabs.filter((t) => t.clusterId !== clusterId);
        const activeGone = s.activeTabId !== null && !tabs.some((t) => t.id === s.activeTabId);
        return { tabs, activeTabId: activeGone ? (tabs[0]?.id ?? null) : s.activeTabId };
      }),

    setActiveTab: (tabId) => {
      if (get().tabs.some((t) => t.id === tabId)) set({ activeTabId: tabId });
    },

    reorderTabs: (fromIndex, toIndex) =>
      set((s) => {
        if (fromIndex < 0 || fromIndex >= s.tabs.length || toIndex < 0 || toIndex >= s.tabs.length) return s;
        const tabs = [...s.tabs];
        const [moved] = tabs.splice(fromIndex, 1);
        tabs.splice(toIndex, 0, moved);
        return { tabs };
      }),

    renameTab: (tabId, title) => set((s) => ({ tabs: s.tabs.map((t) => (t.id === tabId ? { ...t, title } : t)) })),

    setHasActiveConsumer: (tabId, flag) =>
      set((s) => ({ tabs: s.tabs.map((t) => (t.id === tabId ? { ...t, hasActiveConsumer: flag } : t)) })),

    setActiveInstance: (clusterId) => set({ activeInstanceId: clusterId }),

    getTabsForCluster: (clusterId) => get().tabs.filter((t) => t.clusterId === clusterId),

    hasActiveConsumerInCluster: (clusterId) => get().tabs.some((t) => t.clusterId === clusterId && t.hasActiveConsumer),
  };
});
