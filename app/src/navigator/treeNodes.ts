// The navigator's nodes: their ids, names, icons and metadata, built from the
// backend's lists and the page's stores.
import type { BrokerInfo, ConsumerGroup, Topic } from "../bridge/types";
import type { ConnectionStatus, PageCluster } from "../stores/clusterStore";
import type { RegisteredConsumer } from "../stores/consumerAtoms";
import type { Tab } from "../stores/tabStore";
import { parseDsl, getAlertStatements } from "../query/parser";
import type { AlertDefinition, LegacyAlert, QueryFile, TriggeredAlert } from "../query/types";
import type { TreeNode } from "../stores/treeNode";
import { sortInSlices } from "./sliceSort";

export type CategoryType = "queryEditor" | "consumers" | "topics" | "consumerGroups" | "brokers" | "alerts";

/** The cluster id inside any node id: its second colon-separated part. */
export function clusterIdFromNodeId(nodeId: string): string | undefined {
  const parts = nodeId.split(":");
  return parts.length >= 2 && parts[1] !== "" ? parts[1] : undefined;
}

export const clusterNodeId = (clusterId: string) => `cluster:${clusterId}`;
export const categoryNodeId = (clusterId: string, type: CategoryType) => `category:${clusterId}:${type}`;
export const topicNodeId = (clusterId: string, topicName: string) => `topic:${clusterId}:${topicName}`;

export const countsAsConnected = (status: ConnectionStatus | undefined) => status === "connected" || status === "reconnecting";

export function buildClusterNode(cluster: PageCluster, status: ConnectionStatus | undefined): TreeNode {
  const isConnected = countsAsConnected(status);
  return {
    id: clusterNodeId(cluster.id),
    type: "cluster",
    name: cluster.name,
    parentId: null,
    hasChildren: true,
    icon: isConnected ? "Database" : "DatabaseBackup",
    metadata: {
      clusterId: cluster.id,
      bootstrapServers: cluster.bootstrapServers,
      isConnected,
      isConnecting: status === "connecting",
      isReconnecting: status === "reconnecting",
      color: cluster.color,
      group: cluster.group,
      readOnly: cluster.readOnly,
    },
  };
}

export interface CategoryCounts {
  queryFiles: number;
  consumers: number;
  topics: number;
  consumerGroups: number;
  brokers: number;
  alerts: number;
}

const categoryTable: { type: CategoryType; name: string; icon: string; count: keyof CategoryCounts; always: boolean }[] = [
  { type: "queryEditor", name: "Query Editor", icon: "Code", count: "queryFiles", always: true },
  { type: "consumers", name: "Active Consumers", icon: "Play", count: "consumers", always: false },
  { type: "topics", name: "Topics", icon: "FileText", count: "topics", always: true },
  { type: "consumerGroups", name: "Consumer Groups", icon: "Users", count: "consumerGroups", always: true },
  { type: "brokers", name: "Brokers", icon: "Server", count: "brokers", always: true },
  { type: "alerts", name: "Alerts", icon: "Bell", count: "alerts", always: true },
];

/** The category rows of a connected cluster, in their fixed order. */
export function buildClusterCategories(clusterId: string, counts: CategoryCounts): TreeNode[] {
  return categoryTable
    .filter((c) => c.always || counts[c.count] > 0)
    .map((c) => {
      const itemCount = counts[c.count];
      return {
        id: categoryNodeId(clusterId, c.type),
        type: "category" as const,
        name: c.name,
        parentId: clusterNodeId(clusterId),
        // The query editor always offers its "New Query" row; running consumers are listed whenever shown.
        hasChildren: c.type === "queryEditor" || c.type === "consumers" ? true : itemCount > 0,
        icon: c.icon,
        metadata: { clusterId, categoryType: c.type, itemCount },
      };
    });
}

const isTopicBrowserOf = (tab: Tab, clusterId: string, topicName: string) =>
  tab.type === "topicBrowser" && tab.clusterId === clusterId && tab.metadata?.topicName === topicName;

// The locale's comparison, made once: calling localeCompare per pair is far slower on long lists.
const byLocale = new Intl.Collator().compare;

const compareTopics = (a: Topic, b: Topic) => (a.isInternal !== b.isInternal ? (a.isInternal ? -1 : 1) : byLocale(a.name, b.name));

/** The topics of a cluster that have a message browser open. */
export function browsedTopics(clusterId: string, tabs: readonly Tab[]): Set<string> {
  const out = new Set<string>();
  for (const tab of tabs) {
    const topicName = tab.metadata?.topicName;
    if (tab.type === "topicBrowser" && tab.clusterId === clusterId && topicName !== undefined) out.add(topicName);
  }
  return out;
}

/** Whether two listings hold the same topics with the same figures, in the same order. */
export function sameTopicList(a: readonly Topic[], b: readonly Topic[]): boolean {
  if (a === b) return true;
  if (a.length !== b.length) return false;
  for (let i = 0; i < a.length; i++) {
    const x = a[i];
    const y = b[i];
    if (x.name !== y.name || x.partitionCount !== y.partitionCount || x.replicationFactor !== y.replicationFactor || x.isInternal !== y.isInternal)
      return false;
  }
  return true;
}

/**
 * Topic rows: internal topics first, each group in the locale's order. Sorted in slices:
 * tens of thousands of topics must not hold the window for more than a frame or two.
 */
export async function buildTopicNodes(clusterId: string, topics: readonly Topic[], tabs: readonly Tab[]): Promise<TreeNode[]> {
  const sorted = await sortInSlices(topics, compareTopics);
  const browsed = browsedTopics(clusterId, tabs);
  const parentId = categoryNodeId(clusterId, "topics");
  return sorted.map((t) => ({
    id: topicNodeId(clusterId, t.name),
    type: "topic",
    name: t.name,
    parentId,
    hasChildren: browsed.has(t.name),
    icon: t.isInternal ? "FileLock" : "FileText",
    metadata: {
      clusterId,
      topicName: t.name,
      partitionCount: t.partitionCount,
      replicationFactor: t.replicationFactor,
      isInternal: t.isInternal,
    },
  }));
}

/** The open message browsers of one topic, in tab order. */
export function buildOpenTabNodes(clusterId: string, topicName: string, tabs: readonly Tab[]): TreeNode[] {
  return tabs
    .filter((tab) => isTopicBrowserOf(tab, clusterId, topicName))
    .map((tab) => ({
      id: `openTab:${clusterId}:${tab.id}`,
      type: "openTab",
      name: tab.title,
      parentId: topicNodeId(clusterId, topicName),
      hasChildren: false,
      icon: "FileText",
      metadata: { clusterId, tabId: tab.id, topicName, tabTitle: tab.title },
    }));
}

export function groupIcon(state: string): string {
  switch (state) {
    case "Empty":
      return "UserX";
    case "Stable":
      return "UserCheck";
    case "PreparingRebalance":
    case "CompletingRebalance":
      return "RefreshCw";
    default:
      return "Users";
  }
}

export function buildConsumerGroupNodes(clusterId: string, groups: readonly ConsumerGroup[]): TreeNode[] {
  return groups.map((g) => ({
    id: `consumerGroup:${clusterId}:${g.groupId}`,
    type: "consumerGroup",
    name: g.groupId,
    parentId: categoryNodeId(clusterId, "consumerGroups"),
    hasChildren: true,
    icon: groupIcon(g.state),
    metadata: { clusterId, groupId: g.groupId, state: g.state, memberCount: g.memberCount, totalLag: g.totalLag },
  }));
}

export function buildBrokerNodes(clusterId: string, brokers: readonly BrokerInfo[]): TreeNode[] {
  return brokers.map((b) => ({
    id: `broker:${clusterId}:${b.id}`,
    type: "broker",
    name: b.isController ? `Broker ${b.id} (Controller)` : `Broker ${b.id}`,
    parentId: categoryNodeId(clusterId, "brokers"),
    hasChildren: false,
    icon: b.isController ? "Crown" : "Server",
    metadata: { clusterId, brokerId: b.id, host: b.host, port: b.port, isController: b.isController, rack: b.rack },
  }));
}

export function buildAlertDefinitionNode(definition: AlertDefinition, triggered: readonly TriggeredAlert[]): TreeNode {
  const own = triggered.filter((t) => t.alertId === definition.id);
  return {
    id: `alert:${definition.clusterId}:${definition.id}`,
    type: "alert",
    name: definition.name,
    parentId: categoryNodeId(definition.clusterId, "alerts"),
    hasChildren: false,
    icon: definition.enabled ? "Bell" : "BellOff",
    metadata: {
      clusterId: definition.clusterId,
      alertId: definition.id,
      topicName: definition.topicName,
      query: "",
      enabled: definition.enabled,
      sourceQueryFileId: definition.sourceQueryFileId,
      triggeredCount: own.length,
      unreadCount: own.filter((t) => !t.isRead).length,
    },
  };
}

export function buildLegacyAlertNode(clusterId: string, alert: LegacyAlert): TreeNode {
  return {
    id: `alert:${clusterId}:${alert.id}`,
    type: "alert",
    name: alert.name,
    parentId: categoryNodeId(clusterId, "alerts"),
    hasChildren: false,
    icon: alert.enabled ? "Bell" : "BellOff",
    metadata: { clusterId, alertId: alert.id, topicName: alert.topicName, query: alert.query, enabled: alert.enabled },
  };
}

export function hasAlertStatements(content: string): boolean {
  return getAlertStatements(parseDsl(content).statements).length > 0;
}

export function buildQueryFileNode(file: QueryFile): TreeNode {
  return {
    id: `queryFile:${file.clusterId}:${file.id}`,
    type: "queryFile",
    name: file.name,
    parentId: categoryNodeId(file.clusterId, "queryEditor"),
    hasChildren: false,
    icon: "FileCode",
    metadata: { clusterId: file.clusterId, fileId: file.id, name: file.name, hasAlerts: hasAlertStatements(file.content) },
  };
}

export function buildNewQueryNode(clusterId: string): TreeNode {
  return {
    id: `action:${clusterId}:newQuery`,
    type: "actionButton",
    name: "New Query",
    parentId: categoryNodeId(clusterId, "queryEditor"),
    hasChildren: false,
    icon: "FilePlus",
    metadata: { clusterId, actionType: "newQuery" },
  };
}

export function buildActiveConsumerNode(consumer: RegisteredConsumer): TreeNode {
  return {
    id: `activeConsumer:${consumer.clusterId}:${consumer.id}`,
    type: "activeConsumer",
    name: consumer.topic,
    parentId: categoryNodeId(consumer.clusterId, "consumers"),
    hasChildren: false,
    icon: consumer.source === "alert" ? "Bell" : "Play",
    metadata: {
      clusterId: consumer.clusterId,
      consumerId: consumer.id,
      topicName: consumer.topic,
      source: consumer.source,
      messageCount: consumer.messageCount,
      status: "running",
    },
  };
}

export function consumersOf(registry: ReadonlyMap<string, RegisteredConsumer>, clusterId: string): RegisteredConsumer[] {
  return [...registry.values()].filter((c) => c.clusterId === clusterId);
}

function sameMetadata(a: TreeNode["metadata"], b: TreeNode["metadata"]): boolean {
  const keys = Object.keys(a);
  if (keys.length !== Object.keys(b).length) return false;
  return keys.every((k) => Object.is(a[k], b[k]));
}

function sameNode(a: TreeNode, b: TreeNode): boolean {
  return (
    a.id === b.id &&
    a.type === b.type &&
    a.name === b.name &&
    a.parentId === b.parentId &&
    a.hasChildren === b.hasChildren &&
    a.icon === b.icon &&
    sameMetadata(a.metadata, b.metadata)
  );
}

/**
 * A reloaded list that keeps the earlier node objects where nothing changed, and the
 * earlier list itself when no row changed, so a refresh redraws only what it changed.
 */
export function reuseNodes(previous: readonly TreeNode[] | undefined, next: TreeNode[]): TreeNode[] {
  if (previous === undefined || previous === next) return next;
  const byId = new Map(previous.map((n) => [n.id, n]));
  let unchanged = previous.length === next.length;
  const out = next.map((n, i) => {
    const old = byId.get(n.id);
    const kept = old !== undefined && sameNode(old, n) ? old : n;
    if (kept !== previous[i]) unchanged = false;
    return kept;
  });
  return unchanged ? (previous as TreeNode[]) : out;
}

export type BadgeTone = "amber" | "yellow" | "orange" | "cyan" | "green" | "blue" | "destructive" | "plain";

export interface NodeBadge {
  text: string;
  tone: BadgeTone;
}

const grouped = (n: number) => n.toLocaleString();

/** The small badge a row shows, if any. */
export function nodeBadge(node: TreeNode): NodeBadge | null {
  const m = node.metadata as Record<string, unknown>;
  switch (node.type) {
    case "cluster":
      if (m.isReconnecting) return { text: "reconnecting...", tone: "amber" };
      if (m.isConnecting) return { text: "connecting...", tone: "yellow" };
      if (m.readOnly === true) return { text: "read-only", tone: "orange" };
      return null;
    case "topic":
      return m.isInternal ? { text: "internal", tone: "plain" } : null;
    case "category": {
      const n = Number(m.itemCount ?? 0);
      return n > 0 ? { text: String(n), tone: "plain" } : null;
    }
    case "consumerGroup": {
      const lag = Number(m.totalLag ?? 0);
      return lag > 0 ? { text: `lag: ${grouped(lag)}`, tone: "orange" } : null;
    }
    case "broker":
      return m.isController ? { text: "controller", tone: "cyan" } : null;
    case "queryFile":
      return m.hasAlerts ? { text: "alerts", tone: "yellow" } : null;
    case "alert": {
      const unread = Number(m.unreadCount ?? 0);
      const triggered = Number(m.triggeredCount ?? 0);
      if (unread > 0) return { text: `${unread} new`, tone: "destructive" };
      if (triggered > 0) return { text: String(triggered), tone: "orange" };
      return m.enabled ? { text: "enabled", tone: "green" } : { text: "disabled", tone: "plain" };
    }
    case "activeConsumer":
      return { text: String(m.source), tone: m.source === "alert" ? "yellow" : "blue" };
    default:
      return null;
  }
}
