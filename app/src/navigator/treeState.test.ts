import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import { createStore } from "jotai";
import { useClusterStore } from "../stores/clusterStore";
import { useTabStore } from "../stores/tabStore";
import { activeConsumersAtom, registerConsumerAtom, unregisterConsumerAtom, addMessagesBatchAtom } from "../stores/consumerAtoms";
import { useQueryFileStore } from "../query/queryFileStore";
import { useAlertStore } from "../query/alertStore";
import { cluster, fakeBridge } from "../connection/testBridge";
import { msg } from "../testing/messages";
import { installMemoryStorage } from "../query/memoryStorage";
import {
  clearClusterTreeAtom,
  expandedNodesAtom,
  focusedNodeIdAtom,
  nodeChildrenAtom,
  nodeErrorsAtom,
  nodeLoadingAtom,
  nodeStateAtom,
  selectedNodeIdAtom,
  setChildrenAtom,
  setErrorAtom,
  setLoadingAtom,
} from "./treeAtoms";
import { createTreeLoaders, rememberedCounts } from "./treeLoaders";
import { startTreeUpkeep, CONSUMER_LIST_DEBOUNCE_MS } from "./treeUpkeep";
import { connectedClusterIds } from "./treeLoaders";
import { watchListChanges } from "../bridge/listChanges";
import { kafkaCreateTopic, kafkaDeleteTopic } from "../bridge/commands";
import type { TreeNode } from "../stores/treeNode";
import type { AlertDefinition } from "../query/types";

const names = (nodes: TreeNode[] | undefined) => nodes?.map((n) => n.name);
const topic = (name: string) => ({ name, partitionCount: 1, replicationFactor: 1, isInternal: false });

function setup() {
  const store = createStore();
  const loaders = createTreeLoaders({
    setChildren: (a) => store.set(setChildrenAtom, a),
    setLoading: (a) => store.set(setLoadingAtom, a),
    setError: (a) => store.set(setErrorAtom, a),
    consumers: () => store.get(activeConsumersAtom),
    childrenLoaded: (id) => Object.hasOwn(store.get(nodeChildrenAtom), id),
  });
  const children = (id: string) => store.get(nodeChildrenAtom)[id];
  return { store, loaders, children };
}

/** The upkeep as the panel runs it, over the real registry, tabs and change notices. */
function startUpkeep({ store, loaders }: ReturnType<typeof setup>) {
  return startTreeUpkeep({
    watchConsumers: (cb) => store.sub(activeConsumersAtom, () => cb(store.get(activeConsumersAtom))),
    consumers: () => store.get(activeConsumersAtom),
    watchTabs: (cb) => useTabStore.subscribe((s, p) => s.tabs !== p.tabs && cb(s.tabs)),
    tabs: () => useTabStore.getState().tabs,
    connectedClusterIds,
    rebuildCategories: loaders.rebuildCategories,
    rebuildActiveConsumers: loaders.rebuildActiveConsumers,
    setChildren: (a) => store.set(setChildrenAtom, a),
    watchListChanges,
    followListChange: loaders.followListChange,
  });
}

/** A category row of a cluster as shown: its count and whether it offers an expander. */
const categoryRow = (children: (id: string) => TreeNode[] | undefined, clusterId: string, name: string) => {
  const row = children(`cluster:${clusterId}`)?.find((n) => n.name === name);
  return row && { count: row.metadata.itemCount, expander: row.hasChildren };
};

const lists = {
  kafka_list_topics: () => ({ topics: [{ name: "b", partitionCount: 1, replicationFactor: 1, isInternal: false }, { name: "__offsets", partitionCount: 50, replicationFactor: 1, isInternal: true }, { name: "a", partitionCount: 2, replicationFactor: 1, isInternal: false }] }),
  kafka_list_consumer_groups: () => ({ groups: [{ groupId: "g2", state: "Empty", memberCount: 0, totalLag: 5 }, { groupId: "g1", state: "Stable", memberCount: 1, totalLag: 0 }] }),
  kafka_list_brokers: () => ({ brokers: [{ id: 1, host: "h", port: 9092, rack: null, isController: true }], controllerId: 1 }),
};

describe("navigator state", () => {
  beforeEach(() => {
    installMemoryStorage();
    useClusterStore.setState({ clusters: [cluster("c1"), cluster("c2")], connectionStates: {} });
    useClusterStore.getState().setConnectionState("c1", { clusterId: "c1", status: "connected" });
    useClusterStore.getState().setConnectionState("c2", { clusterId: "c2", status: "reconnecting" });
    useTabStore.setState({ tabs: [], activeTabId: null, activeInstanceId: null });
    useQueryFileStore.setState({ files: new Map() });
    useAlertStore.setState({ alerts: new Map(), alertDefinitions: new Map(), triggeredAlerts: new Map() });
    rememberedCounts.clear();
  });
  afterEach(() => {
    vi.useRealTimers();
    vi.unstubAllGlobals();
  });

  it("clears every trace of one cluster and nothing of another", () => {
    const { store } = setup();
    const both = (v: unknown) => ({ "cluster:c1": v, "category:c1:topics": v, "topic:c1:t": v, "category:c2:topics": v });
    store.set(expandedNodesAtom, both(true) as Record<string, boolean>);
    store.set(nodeChildrenAtom, both([]) as Record<string, TreeNode[]>);
    store.set(nodeLoadingAtom, both(true) as Record<string, boolean>);
    store.set(nodeErrorsAtom, both("x") as Record<string, string>);
    store.set(selectedNodeIdAtom, "topic:c1:t");
    store.set(focusedNodeIdAtom, "category:c2:topics");
    store.set(clearClusterTreeAtom, "c1");
    const maps = [store.get(expandedNodesAtom), store.get(nodeChildrenAtom), store.get(nodeLoadingAtom), store.get(nodeErrorsAtom)];
    for (const map of maps) expect(Object.keys(map)).toEqual(["category:c2:topics"]);
    expect(store.get(selectedNodeIdAtom)).toBeNull();
    expect(store.get(focusedNodeIdAtom)).toBe("category:c2:topics");
  });

  it("loads a cluster's categories with the counts of its lists and stores, and remembers them", async () => {
    fakeBridge(lists);
    const { store, loaders, children } = setup();
    useQueryFileStore.getState().createFile("c1");
    store.set(registerConsumerAtom, { id: "k1", clusterId: "c1", topic: "a", source: "manual" });
    await loaders.loadClusterCategories("c1");
    expect(children("cluster:c1")?.map((n) => [n.name, n.metadata.itemCount])).toEqual([
      ["Query Editor", 1],
      ["Active Consumers", 1],
      ["Topics", 3],
      ["Consumer Groups", 2],
      ["Brokers", 1],
      ["Alerts", 0],
    ]);
    expect(rememberedCounts.get("c1")).toEqual({ topics: 3, consumerGroups: 2, brokers: 1 });
    expect(store.get(nodeStateAtom("cluster:c1"))).toMatchObject({ isLoading: false, error: undefined, hasLoadedChildren: true });
  });

  it("shows a failed load on the row whose children were loading, and keeps it collapsible", async () => {
    const bridge = fakeBridge({ ...lists, kafka_list_topics: () => Promise.reject({ code: "CONNECTION_ERROR", message: "Cluster not connected: c1" }) });
    const { store, loaders } = setup();
    await loaders.loadClusterCategories("c1");
    expect(store.get(nodeStateAtom("cluster:c1"))).toMatchObject({ isLoading: false, error: "Cluster not connected: c1", hasLoadedChildren: false });
    await loaders.reloadCategory("c1", "topics");
    expect(store.get(nodeStateAtom("category:c1:topics"))).toMatchObject({ isLoading: false, error: "Cluster not connected: c1", hasLoadedChildren: false });
    bridge.handlers.kafka_list_topics = lists.kafka_list_topics;
    await loaders.reloadCategory("c1", "topics");
    expect(store.get(nodeStateAtom("category:c1:topics"))).toMatchObject({ error: undefined, hasLoadedChildren: true });
  });

  it("loads each category's children in its order", async () => {
    fakeBridge(lists);
    const { loaders, children } = setup();
    useQueryFileStore.getState().createFile("c1", "first");
    for (const type of ["topics", "consumerGroups", "brokers", "queryEditor", "alerts"] as const) await loaders.reloadCategory("c1", type);
    expect(names(children("category:c1:topics"))).toEqual(["__offsets", "a", "b"]);
    expect(names(children("category:c1:consumerGroups"))).toEqual(["g2", "g1"]);
    expect(names(children("category:c1:brokers"))).toEqual(["Broker 1 (Controller)"]);
    expect(names(children("category:c1:queryEditor"))).toEqual(["first", "New Query"]);
    expect(children("category:c1:alerts")).toEqual([]);
  });

  it("keeps counts and consumer lists current as consumers start, deliver and stop", async () => {
    vi.useFakeTimers();
    fakeBridge(lists);
    const tree = setup();
    const { store, loaders, children } = tree;
    await loaders.loadClusterCategories("c1");
    const stop = startUpkeep(tree);
    const countOf = () => children("category:c1:consumers")?.[0]?.metadata.messageCount;

    store.set(registerConsumerAtom, { id: "k1", clusterId: "c1", topic: "a", source: "manual" });
    expect(names(children("cluster:c1"))).toContain("Active Consumers");
    expect(names(children("category:c1:consumers"))).toEqual(["a"]);
    // A reconnecting cluster is connected for the tree, but its categories were never loaded.
    expect(children("cluster:c2")).toBeUndefined();
    expect(children("category:c2:consumers")).toEqual([]);

    store.set(addMessagesBatchAtom, [{ consumerId: "k1", message: msg(1, "a") }]);
    await vi.advanceTimersByTimeAsync(CONSUMER_LIST_DEBOUNCE_MS - 1);
    store.set(addMessagesBatchAtom, [{ consumerId: "k1", message: msg(2, "a") }]);
    await vi.advanceTimersByTimeAsync(CONSUMER_LIST_DEBOUNCE_MS - 1);
    expect(countOf()).toBe(0);
    await vi.advanceTimersByTimeAsync(1);
    expect(countOf()).toBe(2);

    store.set(unregisterConsumerAtom, "k1");
    expect(names(children("cluster:c1"))).not.toContain("Active Consumers");
    expect(children("category:c1:consumers")).toEqual([]);
    stop();
  });

  it("keeps a topic's open-tab children in step with its browsers", () => {
    const { store } = setup();
    const stop = startTreeUpkeep({
      watchConsumers: () => () => {},
      consumers: () => new Map(),
      watchTabs: (cb) => useTabStore.subscribe((s, p) => s.tabs !== p.tabs && cb(s.tabs)),
      tabs: () => useTabStore.getState().tabs,
      connectedClusterIds: () => [],
      rebuildCategories: () => {},
      rebuildActiveConsumers: () => {},
      setChildren: (a) => store.set(setChildrenAtom, a),
      watchListChanges: () => () => {},
      followListChange: async () => {},
    });
    const tabsOf = () => store.get(nodeChildrenAtom)["topic:c1:orders"]?.map((n) => n.metadata.tabId);
    const tabs = useTabStore.getState();
    tabs.openTopicBrowser("c1", "orders");
    tabs.openTopicBrowser("c1", "orders");
    tabs.openDashboard("c1", "One");
    const [first, second] = useTabStore.getState().tabs;
    expect(tabsOf()).toEqual([first.id, second.id]);
    tabs.closeTab(first.id);
    expect(tabsOf()).toEqual([second.id]);
    const before = store.get(nodeChildrenAtom);
    tabs.renameTab(second.id, "x");
    expect(store.get(nodeChildrenAtom)).toBe(before);
    tabs.closeTabsForCluster("c1");
    expect(tabsOf()).toEqual([]);
    stop();
  });

  it.each([
    ["a longer listing", () => ({ topics: [topic("b"), topic("c"), topic("a")] }), ["a", "b", "c"], undefined],
    ["a failed listing", () => Promise.reject({ code: "CONNECTION_ERROR", message: "Broker gone" }), ["a", "b"], "Broker gone"],
  ] as const)("opens Topics with the rows of the cluster's listing at once, then follows %s", async (_, answer, after, error) => {
    const bridge = fakeBridge({ ...lists, kafka_list_topics: () => ({ topics: [topic("b"), topic("a")] }) });
    const { store, loaders, children } = setup();
    await loaders.loadClusterCategories("c1");
    let release!: () => void;
    const slow = new Promise<void>((resolve) => (release = resolve));
    bridge.handlers.kafka_list_topics = async () => {
      await slow;
      return answer();
    };
    const state = () => store.get(nodeStateAtom("category:c1:topics"));

    await loaders.reloadCategory("c1", "topics");
    expect(names(children("category:c1:topics"))).toEqual(["a", "b"]);
    expect(state().isLoading).toBe(true);
    const [a] = children("category:c1:topics");

    release();
    await vi.waitFor(() => expect(state().isLoading).toBe(false));
    expect(names(children("category:c1:topics"))).toEqual(after);
    expect(children("category:c1:topics")[0]).toBe(a);
    expect(state().error).toBe(error);
    const topicsCount = children("cluster:c1")?.find((n) => n.id === "category:c1:topics")?.metadata.itemCount;
    expect(topicsCount).toBe(after.length);
  });

  it("builds the topic rows again when a browser opened, though the listing is the same", async () => {
    fakeBridge({ ...lists, kafka_list_topics: () => ({ topics: [topic("b"), topic("a")] }) });
    const { loaders, children } = setup();
    await loaders.loadClusterCategories("c1");
    useTabStore.getState().openTopicBrowser("c1", "a");
    await loaders.reloadCategory("c1", "topics");
    expect(children("category:c1:topics").map((n) => [n.name, n.hasChildren])).toEqual([
      ["a", true],
      ["b", false],
    ]);
  });

  it("leaves rows and count in agreement after either refresh, and keeps unchanged rows", async () => {
    let topics = [topic("a"), topic("b")];
    fakeBridge({ ...lists, kafka_list_topics: () => ({ topics }) });
    const { loaders, children } = setup();
    const topicsCount = () => children("cluster:c1")?.find((n) => n.id === "category:c1:topics")?.metadata.itemCount;
    await loaders.loadClusterCategories("c1");
    await loaders.reloadCategory("c1", "topics");
    const [a, b] = children("category:c1:topics");

    // A topic made elsewhere, then the category's own Refresh.
    topics = [topic("b"), topic("c"), topic("a")];
    await loaders.reloadCategory("c1", "topics");
    expect(names(children("category:c1:topics"))).toEqual(["a", "b", "c"]);
    expect(topicsCount()).toBe(3);
    expect(children("category:c1:topics").slice(0, 2)).toEqual([a, b]);
    expect(children("category:c1:topics")[0]).toBe(a);

    // One removed elsewhere, then the panel's Refresh: the open list follows it too.
    topics = [topic("c"), topic("a")];
    await loaders.handleRefresh();
    expect(names(children("category:c1:topics"))).toEqual(["a", "c"]);
    expect(topicsCount()).toBe(2);

    // Nothing changed: the very same list stays, so nothing is redrawn.
    const same = children("category:c1:topics");
    await loaders.handleRefresh();
    await loaders.reloadCategory("c1", "topics");
    expect(children("category:c1:topics")).toBe(same);
  });

  it("follows the query files and alerts the page changes, in the count and in the rows already loaded", async () => {
    fakeBridge(lists);
    const tree = setup();
    const { loaders, children } = tree;
    await loaders.loadClusterCategories("c1");
    const stop = startUpkeep(tree);
    const files = useQueryFileStore.getState();
    const alerts = useAlertStore.getState();
    const fileRows = () => children("category:c1:queryEditor")?.map((n) => [n.name, n.metadata.hasAlerts ?? null]);

    // Rows never loaded stay so; the count follows.
    const first = files.createFile("c1")!;
    expect(categoryRow(children, "c1", "Query Editor")).toEqual({ count: 1, expander: true });
    expect(children("category:c1:queryEditor")).toBeUndefined();

    await loaders.reloadCategory("c1", "queryEditor");
    files.createFile("c1", "second");
    files.renameFile("c1", first.id, "renamed");
    const text = "ALERT 'boom' FROM topic('a')\n";
    files.updateFile({ ...files.getFile("c1", first.id)!, content: text });
    alerts.syncAlertsFromFile("c1", first.id, text);
    await vi.waitFor(() => expect(fileRows()).toEqual([["renamed", true], ["second", false], ["New Query", null]]));
    expect(categoryRow(children, "c1", "Query Editor")).toEqual({ count: 2, expander: true });
    expect(categoryRow(children, "c1", "Alerts")).toEqual({ count: 1, expander: true });

    const built: AlertDefinition = { id: "alert-x", clusterId: "c1", name: "built", topicName: "a", conditions: [], enabled: true, offset: "latest", createdAt: "", updatedAt: "" };
    alerts.addAlertDefinition(built);
    expect(categoryRow(children, "c1", "Alerts")).toEqual({ count: 2, expander: true });
    await loaders.reloadCategory("c1", "alerts");
    alerts.toggleAlertDefinition("c1", "alert-x");
    await vi.waitFor(() => expect(children("category:c1:alerts")?.map((n) => [n.name, n.metadata.enabled])).toEqual([["boom", true], ["built", false]]));

    // A deleted file takes its statement's alert along.
    files.deleteFile("c1", first.id);
    alerts.removeAlertDefinition("c1", "alert-x");
    await vi.waitFor(() => expect(fileRows()).toEqual([["second", false], ["New Query", null]]));
    await vi.waitFor(() => expect(children("category:c1:alerts")).toEqual([]));
    expect(categoryRow(children, "c1", "Alerts")).toEqual({ count: 0, expander: false });
    expect(categoryRow(children, "c1", "Query Editor")).toEqual({ count: 1, expander: true });
    stop();
  });

  it("follows the topics the page creates and deletes, from the first one on, and not a refused create", async () => {
    let topics: ReturnType<typeof topic>[] = [];
    const bridge = fakeBridge({
      ...lists,
      kafka_list_topics: () => ({ topics }),
      kafka_create_topic: (a) => {
        if (a.topicName === "taken") return Promise.reject({ code: "TOPIC_ERROR", message: "TopicAlreadyExists" });
        topics = [...topics, topic(String(a.topicName))];
        return { success: true };
      },
      kafka_delete_topic: (a) => {
        topics = topics.filter((t) => t.name !== a.topicName);
        return { success: true };
      },
    });
    const tree = setup();
    const { store, loaders, children } = tree;
    await loaders.loadClusterCategories("c1");
    const stop = startUpkeep(tree);
    expect(categoryRow(children, "c1", "Topics")).toEqual({ count: 0, expander: false });

    await kafkaCreateTopic("c1", { topicName: "first", numPartitions: 1, replicationFactor: 1 });
    await vi.waitFor(() => expect(categoryRow(children, "c1", "Topics")).toEqual({ count: 1, expander: true }));
    await vi.waitFor(() => expect(store.get(nodeStateAtom("category:c1:topics")).isLoading).toBe(false));
    expect(children("category:c1:topics")).toBeUndefined();

    await loaders.reloadCategory("c1", "topics");
    await kafkaCreateTopic("c1", { topicName: "second", numPartitions: 1, replicationFactor: 1 });
    await vi.waitFor(() => expect(names(children("category:c1:topics"))).toEqual(["first", "second"]));
    await kafkaDeleteTopic("c1", "first");
    await vi.waitFor(() => expect(names(children("category:c1:topics"))).toEqual(["second"]));
    expect(categoryRow(children, "c1", "Topics")).toEqual({ count: 1, expander: true });

    const listings = bridge.count("kafka_list_topics");
    await expect(kafkaCreateTopic("c1", { topicName: "taken", numPartitions: 1, replicationFactor: 1 })).rejects.toMatchObject({ code: "TOPIC_ERROR" });
    expect(bridge.count("kafka_list_topics")).toBe(listings);
    stop();
  });

  it("leaves a cluster alone that is not connected or whose categories were never loaded", async () => {
    const bridge = fakeBridge({ ...lists, kafka_create_topic: () => ({ success: true }) });
    const tree = setup();
    const { loaders, children } = tree;
    await loaders.loadClusterCategories("c1");
    const stop = startUpkeep(tree);
    useClusterStore.getState().setConnectionState("c1", { clusterId: "c1", status: "disconnected" });
    const before = children("cluster:c1");
    const listings = bridge.count("kafka_list_topics");

    // c1 is no longer connected; c2 reconnects, its categories never loaded.
    for (const clusterId of ["c1", "c2"]) {
      useQueryFileStore.getState().createFile(clusterId);
      useAlertStore.getState().addAlertDefinition({ id: `alert-${clusterId}`, clusterId, name: "a", topicName: "a", conditions: [], enabled: true, offset: "latest", createdAt: "", updatedAt: "" });
      await kafkaCreateTopic(clusterId, { topicName: "t", numPartitions: 1, replicationFactor: 1 });
    }
    await new Promise((r) => setTimeout(r, 0));
    expect(children("cluster:c1")).toBe(before);
    expect(children("cluster:c2")).toBeUndefined();
    expect(bridge.count("kafka_list_topics")).toBe(listings);
    stop();
  });
});
