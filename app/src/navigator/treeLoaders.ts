// Loads the navigator's children lazily: from the backend for topics, groups
// and brokers, from the page's stores for everything else.
import { kafkaListBrokers, kafkaListConsumerGroups, kafkaListTopics } from "../bridge/commands";
import type { Topic } from "../bridge/types";
import { rejectionText } from "../bridge/rejection";
import type { ChangedList } from "../bridge/listChanges";
import { useClusterStore } from "../stores/clusterStore";
import { useTabStore, type Tab } from "../stores/tabStore";
import type { RegisteredConsumer } from "../stores/consumerAtoms";
import { useAlertStore } from "../query/alertStore";
import { useQueryFileStore } from "../query/queryFileStore";
import type { QueryFile } from "../query/types";
import type { TreeNode } from "../stores/treeNode";
import {
  buildActiveConsumerNode,
  buildAlertDefinitionNode,
  buildBrokerNodes,
  buildClusterCategories,
  buildConsumerGroupNodes,
  buildLegacyAlertNode,
  buildNewQueryNode,
  buildOpenTabNodes,
  buildQueryFileNode,
  browsedTopics,
  buildTopicNodes,
  categoryNodeId,
  clusterIdFromNodeId,
  clusterNodeId,
  consumersOf,
  countsAsConnected,
  sameTopicList,
  type CategoryType,
} from "./treeNodes";

export interface RememberedCounts {
  topics: number;
  consumerGroups: number;
  brokers: number;
}

export interface TreeSetters {
  setChildren: (args: { parentId: string; children: TreeNode[] }) => void;
  setLoading: (args: { nodeId: string; loading: boolean }) => void;
  setError: (args: { nodeId: string; error: string | null }) => void;
  /** The page's registry of running consumers, read when a list is built. */
  consumers: () => ReadonlyMap<string, RegisteredConsumer>;
  /** Whether a node's children were loaded (and are shown when it is expanded). */
  childrenLoaded: (nodeId: string) => boolean;
}

/** The backend's counts of the last category load, per cluster, for the page's life. */
export const rememberedCounts = new Map<string, RememberedCounts>();

export function queryFilesOf(clusterId: string): QueryFile[] {
  const store = useQueryFileStore.getState();
  if (!store.files.has(clusterId)) store.loadFiles(clusterId);
  return useQueryFileStore.getState().files.get(clusterId) ?? [];
}

export function alertNodesOf(clusterId: string): TreeNode[] {
  const s = useAlertStore.getState();
  const triggered = s.triggeredAlerts.get(clusterId) ?? [];
  return [
    ...(s.alertDefinitions.get(clusterId) ?? []).map((d) => buildAlertDefinitionNode(d, triggered)),
    ...(s.alerts.get(clusterId) ?? []).map((a) => buildLegacyAlertNode(clusterId, a)),
  ];
}

function alertCount(clusterId: string): number {
  const s = useAlertStore.getState();
  return (s.alertDefinitions.get(clusterId)?.length ?? 0) + (s.alerts.get(clusterId)?.length ?? 0);
}

export function connectedClusterIds(): string[] {
  const { clusters, connectionStates } = useClusterStore.getState();
  return clusters.filter((c) => countsAsConnected(connectionStates[c.id]?.status)).map((c) => c.id);
}

const categoryOfList: Record<ChangedList, CategoryType> = { topics: "topics", queryFiles: "queryEditor", alerts: "alerts" };

/** A cluster's last topic listing and the rows built from it. */
interface TopicRows {
  topics: readonly Topic[];
  browsed: string;
  nodes: Promise<TreeNode[]>;
}

const browsedKey = (clusterId: string, tabs: readonly Tab[]) => [...browsedTopics(clusterId, tabs)].sort().join("\n");

export function createTreeLoaders(setters: TreeSetters) {
  const { setChildren, setLoading, setError } = setters;
  const topicRows = new Map<string, TopicRows>();

  /**
   * The topic rows of a listing. An unchanged listing gets the very rows of the last one:
   * sorting tens of thousands of names again would only delay the click that opens them.
   */
  function topicNodes(clusterId: string, topics: readonly Topic[]): Promise<TreeNode[]> {
    const tabs = useTabStore.getState().tabs;
    const browsed = browsedKey(clusterId, tabs);
    const last = topicRows.get(clusterId);
    if (last && last.browsed === browsed && sameTopicList(last.topics, topics)) return last.nodes;
    const nodes = buildTopicNodes(clusterId, topics, tabs);
    topicRows.set(clusterId, { topics, browsed, nodes });
    return nodes;
  }

  /** The rows of the cluster's last topic listing (built or being built), while the open browsers are the same. */
  function topicRowsAtHand(clusterId: string): Promise<TreeNode[]> | undefined {
    const last = topicRows.get(clusterId);
    return last?.browsed === browsedKey(clusterId, useTabStore.getState().tabs) ? last.nodes : undefined;
  }

  function categoriesFor(clusterId: string, remembered: RememberedCounts): TreeNode[] {
    return buildClusterCategories(clusterId, {
      ...remembered,
      queryFiles: queryFilesOf(clusterId).length,
      alerts: alertCount(clusterId),
      consumers: consumersOf(setters.consumers(), clusterId).length,
    });
  }

  async function loadClusterCategories(clusterId: string): Promise<void> {
    const nodeId = clusterNodeId(clusterId);
    setLoading({ nodeId, loading: true });
    try {
      const [topics, groups, brokers] = await Promise.all([
        kafkaListTopics(clusterId),
        kafkaListConsumerGroups(clusterId),
        kafkaListBrokers(clusterId),
      ]);
      const counts = { topics: topics.topics.length, consumerGroups: groups.groups.length, brokers: brokers.brokers.length };
      rememberedCounts.set(clusterId, counts);
      setChildren({ parentId: nodeId, children: categoriesFor(clusterId, counts) });
      setError({ nodeId, error: null });
      // The topic rows are built now, in slices, so that opening the category finds them ready.
      const topicRowsReady = topicNodes(clusterId, topics.topics);
      // Lists already open follow the same answers, so rows and counts agree.
      const lists: [CategoryType, () => TreeNode[] | Promise<TreeNode[]>][] = [
        ["topics", () => topicRowsReady],
        ["consumerGroups", () => buildConsumerGroupNodes(clusterId, groups.groups)],
        ["brokers", () => buildBrokerNodes(clusterId, brokers.brokers)],
      ];
      for (const [type, build] of lists) {
        const parentId = categoryNodeId(clusterId, type);
        if (setters.childrenLoaded(parentId)) setChildren({ parentId, children: await build() });
      }
    } catch (e) {
      setError({ nodeId, error: rejectionText(e) });
    } finally {
      setLoading({ nodeId, loading: false });
    }
  }

  /** Rebuilds a cluster's category rows from the remembered backend counts, without asking the backend. */
  function rebuildCategories(clusterId: string): void {
    const remembered = rememberedCounts.get(clusterId);
    if (remembered) setChildren({ parentId: clusterNodeId(clusterId), children: categoriesFor(clusterId, remembered) });
  }

  function consumerNodes(clusterId: string): TreeNode[] {
    return consumersOf(setters.consumers(), clusterId).map(buildActiveConsumerNode);
  }

  function rebuildActiveConsumers(clusterId: string): void {
    setChildren({ parentId: categoryNodeId(clusterId, "consumers"), children: consumerNodes(clusterId) });
  }

  /** A backend list just loaded: its category's count follows it. */
  function listed<T>(clusterId: string, count: keyof RememberedCounts, items: readonly T[]): readonly T[] {
    const remembered = rememberedCounts.get(clusterId);
    if (remembered && remembered[count] !== items.length) {
      rememberedCounts.set(clusterId, { ...remembered, [count]: items.length });
      rebuildCategories(clusterId);
    }
    return items;
  }

  async function categoryChildren(clusterId: string, type: CategoryType): Promise<TreeNode[]> {
    switch (type) {
      case "topics":
        return topicNodes(clusterId, listed(clusterId, "topics", (await kafkaListTopics(clusterId)).topics));
      case "consumerGroups":
        return buildConsumerGroupNodes(clusterId, listed(clusterId, "consumerGroups", (await kafkaListConsumerGroups(clusterId)).groups));
      case "brokers":
        return buildBrokerNodes(clusterId, listed(clusterId, "brokers", (await kafkaListBrokers(clusterId)).brokers));
      case "alerts":
        return alertNodesOf(clusterId);
      case "queryEditor":
        return [...queryFilesOf(clusterId).map(buildQueryFileNode), buildNewQueryNode(clusterId)];
      case "consumers":
        return consumerNodes(clusterId);
    }
  }

  async function loadChildren(node: TreeNode): Promise<void> {
    const clusterId = clusterIdFromNodeId(node.id);
    if (clusterId === undefined) return;
    if (node.type === "cluster") {
      setError({ nodeId: node.id, error: null });
      await loadClusterCategories(clusterId);
      return;
    }
    const firstTopics = node.type === "category" && node.metadata.categoryType === "topics" && !setters.childrenLoaded(node.id);
    const atHand = firstTopics ? topicRowsAtHand(clusterId) : undefined;
    const loaded = loadNodeChildren(clusterId, node);
    if (atHand === undefined) return loaded;
    // Opening Topics shows the rows of the listing at hand (a big cluster's listing takes the
    // broker a good part of a second); the listing it starts then brings them up to date.
    const rows = await Promise.race([atHand, loaded.then(() => undefined)]);
    if (rows !== undefined && !setters.childrenLoaded(node.id)) setChildren({ parentId: node.id, children: rows });
  }

  /** Marks the node loading, stores its fresh children or its failure, and clears the mark. */
  async function loadNodeChildren(clusterId: string, node: TreeNode): Promise<void> {
    setLoading({ nodeId: node.id, loading: true });
    setError({ nodeId: node.id, error: null });
    try {
      let children: TreeNode[];
      if (node.type === "category") children = await categoryChildren(clusterId, node.metadata.categoryType as CategoryType);
      else if (node.type === "topic")
        children = buildOpenTabNodes(clusterId, String(node.metadata.topicName), useTabStore.getState().tabs);
      else children = [];
      setChildren({ parentId: node.id, children });
    } catch (e) {
      setError({ nodeId: node.id, error: rejectionText(e) });
    } finally {
      setLoading({ nodeId: node.id, loading: false });
    }
  }

  /** Reloads one category's children by its type. */
  function reloadCategory(clusterId: string, type: CategoryType): Promise<void> {
    return loadChildren({
      id: categoryNodeId(clusterId, type),
      type: "category",
      name: "",
      parentId: clusterNodeId(clusterId),
      hasChildren: true,
      icon: "",
      metadata: { clusterId, categoryType: type },
    });
  }

  /** Brings the Topics count up to date without loading its rows, marking the row as its Refresh would. */
  async function countTopics(clusterId: string): Promise<void> {
    const nodeId = categoryNodeId(clusterId, "topics");
    setLoading({ nodeId, loading: true });
    setError({ nodeId, error: null });
    try {
      const { topics } = await kafkaListTopics(clusterId);
      listed(clusterId, "topics", topics);
      // The rows at hand for the first opening follow the same listing.
      void topicNodes(clusterId, topics);
    } catch (e) {
      setError({ nodeId, error: rejectionText(e) });
    } finally {
      setLoading({ nodeId, loading: false });
    }
  }

  /**
   * The page itself changed one of a cluster's lists: the category's count, and its rows when
   * they were loaded, follow at once, as after that category's Refresh.
   */
  async function followListChange(clusterId: string, list: ChangedList): Promise<void> {
    // Without its categories (never loaded, or cleared by a disconnect) a cluster shows nothing to follow.
    if (!setters.childrenLoaded(clusterNodeId(clusterId))) return;
    const type = categoryOfList[list];
    if (setters.childrenLoaded(categoryNodeId(clusterId, type))) await reloadCategory(clusterId, type);
    else if (type === "topics") await countTopics(clusterId);
    // Topic counts follow their listing; the page's own lists are counted from its stores.
    if (type !== "topics") rebuildCategories(clusterId);
  }

  /** The panel's Refresh: every connected or reconnecting cluster, in parallel. */
  async function handleRefresh(): Promise<void> {
    await Promise.all(connectedClusterIds().map(loadClusterCategories));
  }

  return {
    loadClusterCategories,
    loadChildren,
    handleRefresh,
    rebuildCategories,
    rebuildActiveConsumers,
    reloadCategory,
    followListChange,
  };
}

export type TreeLoaders = ReturnType<typeof createTreeLoaders>;
