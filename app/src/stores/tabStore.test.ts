import { beforeEach, describe, expect, it } from "vitest";
import { useTabStore } from "./tabStore";
import { tabIconFor } from "./tabTables";
import { tabStripView } from "./tabStrip";
import type { ClusterConnectionState, PageCluster } from "./clusterStore";
import type { TreeNode } from "./treeNode";

const s = () => useTabStore.getState();
const titles = () => s().tabs.map((t) => t.title);
const activeTitle = () => s().tabs.find((t) => t.id === s().activeTabId)?.title ?? null;

const node = (type: TreeNode["type"], id: string, metadata: Record<string, unknown>, name = "node"): TreeNode => ({
  id,
  type,
  name,
  parentId: null,
  hasChildren: false,
  icon: "X",
  metadata: { clusterId: "c1", ...metadata },
});

describe("useTabStore", () => {
  beforeEach(() => useTabStore.setState({ tabs: [], activeTabId: null, activeInstanceId: null }));

  it("opens tree nodes as tabs with their titles, icons and kinds", () => {
    s().openTab(node("topic", "topic:c1:orders", { topicName: "orders" }));
    s().openTab(node("consumerGroup", "consumerGroup:c1:g1", { groupId: "g1" }));
    s().openTab(node("broker", "broker:c1:3", { brokerId: 3 }, "Broker 3 (Controller)"));
    s().openTab(node("queryFile", "queryFile:c1:f1", { fileId: "f1", name: "my_query" }));
    s().openTab(node("cluster", "cluster:c1", {}));
    s().openTab(node("partition", "partition:c1:0", {}));
    expect(s().tabs.map((t) => [t.type, t.title, t.icon, t.nodeId, t.clusterId])).toEqual([
      ["topic", "orders", "FileText", "topic:c1:orders", "c1"],
      ["consumerGroup", "g1", "Users", "consumerGroup:c1:g1", "c1"],
      ["broker", "Broker 3", "Server", "broker:c1:3", "c1"],
      ["queryEditor", "my_query", "File", "queryFile:c1:f1", "c1"],
    ]);
    expect(s().tabs.every((t) => t.id.startsWith("tab-") && !t.isDirty && t.closable && !t.hasActiveConsumer)).toBe(true);
    expect(activeTitle()).toBe("my_query");
  });

  it("activates an open tab by node id instead of opening it twice, but always adds browsers", () => {
    s().openDashboard("c1", "Prod");
    s().openAlerts("c1", "Prod");
    s().openDashboard("c1", "Prod renamed");
    expect(titles()).toEqual(["Prod Dashboard", "Prod Alerts"]);
    expect(activeTitle()).toBe("Prod Dashboard");
    s().openAlerts("c1", "Prod", { showBuilder: "true" });
    expect(s().tabs[1].metadata).toBeUndefined();
    s().openTopicBrowser("c1", "orders");
    s().openTopicBrowser("c1", "orders");
    const browsers = s().tabs.filter((t) => t.type === "topicBrowser");
    expect(browsers).toHaveLength(2);
    expect(browsers[0].metadata).toEqual({ topicName: "orders" });
    expect(browsers[0].nodeId).toMatch(/^topicBrowser:c1:orders:\d+$/);
  });

  it("gives each open action its node id, title and metadata", () => {
    s().openManage("c1", "Prod");
    s().openTriggeredAlerts("c1", "alert-1", "High lag");
    s().openQueryFile("c1", "qf-1", "orders_q");
    s().openQueryFilesOverview("c1", "Prod");
    s().openResults("c1", "cons-1", "orders");
    expect(s().tabs.map((t) => [t.type, t.nodeId, t.title, t.icon, t.metadata])).toEqual([
      ["manage", "manage:c1", "Prod Topics", "Settings", undefined],
      ["triggeredAlerts", "triggeredAlerts:c1:alert-1", "High lag - Triggered", "MailOpen", { alertId: "alert-1" }],
      ["queryEditor", "queryFile:c1:qf-1", "orders_q", "FileCode", { fileId: "qf-1" }],
      ["queryFilesOverview", "queryFilesOverview:c1", "Prod Query Files", "FolderCode", undefined],
      ["results", "results:c1:cons-1", "Results: orders", "MessageSquare", { consumerId: "cons-1", topic: "orders" }],
    ]);
  });

  it("activates the neighbour when the active tab closes", () => {
    for (const n of ["a", "b", "c"]) s().openDashboard(n, n);
    const [a, b, c] = s().tabs;
    s().setActiveTab(b.id);
    s().closeTab(b.id);
    expect(activeTitle()).toBe("c Dashboard");
    s().closeTab(c.id);
    expect(activeTitle()).toBe("a Dashboard");
    s().openDashboard("d", "d");
    s().setActiveTab(a.id);
    s().closeTab(s().tabs[1].id); // not the active one
    expect(activeTitle()).toBe("a Dashboard");
    s().closeTab("no-such-tab");
    expect(titles()).toEqual(["a Dashboard"]);
    s().closeTab(a.id);
    expect(s().activeTabId).toBeNull();
  });

  it("closes a cluster's tabs and falls back to the first remaining one", () => {
    s().openDashboard("c1", "One");
    s().openDashboard("c2", "Two");
    s().openManage("c1", "One");
    s().openManage("c2", "Two");
    s().setActiveTab(s().tabs[2].id);
    s().closeTabsForCluster("c1");
    expect(titles()).toEqual(["Two Dashboard", "Two Topics"]);
    expect(activeTitle()).toBe("Two Dashboard");
    s().setActiveTab(s().tabs[1].id);
    s().closeTabsForCluster("c9");
    expect(activeTitle()).toBe("Two Topics");
    s().closeTabsForCluster("c2");
    expect(s().activeTabId).toBeNull();
  });

  it("reorders, renames and flags tabs; ignores unknown ids", () => {
    for (const n of ["a", "b", "c"]) s().openDashboard(n, n);
    s().reorderTabs(0, 2);
    expect(titles()).toEqual(["b Dashboard", "c Dashboard", "a Dashboard"]);
    s().reorderTabs(2, 0);
    expect(titles()).toEqual(["a Dashboard", "b Dashboard", "c Dashboard"]);
    const active = s().activeTabId;
    s().setActiveTab("nope");
    expect(s().activeTabId).toBe(active);
    s().renameTab(s().tabs[0].id, "First");
    s().setHasActiveConsumer(s().tabs[1].id, true);
    expect(titles()[0]).toBe("First");
    expect(s().hasActiveConsumerInCluster("b")).toBe(true);
    expect(s().hasActiveConsumerInCluster("a")).toBe(false);
    expect(s().getTabsForCluster("c").map((t) => t.title)).toEqual(["c Dashboard"]);
  });
});

describe("tabIconFor", () => {
  it("falls back to File for kinds without an icon", () => {
    expect(tabIconFor("results")).toBe("MessageSquare");
    expect(tabIconFor("cluster")).toBe("File");
    expect(tabIconFor("toString")).toBe("File");
  });
});

describe("tabStripView", () => {
  const cluster = (id: string) => ({ id, name: id }) as PageCluster;
  const clusters = [cluster("c1"), cluster("c2"), cluster("c3")];
  const states = (...connected: string[]): Record<string, ClusterConnectionState> =>
    Object.fromEntries(connected.map((id) => [id, { clusterId: id, status: "connected" as const }]));

  beforeEach(() => {
    useTabStore.setState({ tabs: [], activeTabId: null, activeInstanceId: null });
    s().openDashboard("c1", "One");
    s().openDashboard("c2", "Two");
    s().openDashboard("c3", "Three");
  });

  it("shows all tabs when no cluster with tabs is connected", () => {
    const view = tabStripView(s().tabs, clusters, {}, null, s().activeTabId);
    expect(view.visibleTabs).toHaveLength(3);
    expect(view.shownClusterId).toBeNull();
  });

  it("shows only the one connected cluster's tabs", () => {
    const view = tabStripView(s().tabs, clusters, states("c2"), null, s().activeTabId);
    expect(view.visibleTabs.map((t) => t.clusterId)).toEqual(["c2"]);
    expect(view.clustersWithTabs.map((c) => c.id)).toEqual(["c2"]);
  });

  it("with several connected clusters prefers the chosen instance, then the active tab's cluster, then the first", () => {
    const [, , t3] = s().tabs;
    expect(tabStripView(s().tabs, clusters, states("c1", "c2"), "c2", t3.id).shownClusterId).toBe("c2");
    expect(tabStripView(s().tabs, clusters, states("c1", "c2", "c3"), null, t3.id).shownClusterId).toBe("c3");
    expect(tabStripView(s().tabs, clusters, states("c1", "c2"), "c9", t3.id).shownClusterId).toBe("c1");
  });
});
