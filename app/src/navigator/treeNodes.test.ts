import { describe, expect, it } from "vitest";
import type { Tab } from "../stores/tabStore";
import {
  buildAlertDefinitionNode,
  buildBrokerNodes,
  buildClusterCategories,
  buildClusterNode,
  buildConsumerGroupNodes,
  buildOpenTabNodes,
  buildQueryFileNode,
  buildTopicNodes,
  clusterIdFromNodeId,
  nodeBadge,
} from "./treeNodes";
import { cluster } from "../connection/testBridge";
import type { TreeNode } from "../stores/treeNode";

const topic = (name: string, isInternal = false) => ({ name, partitionCount: 3, replicationFactor: 1, isInternal });
const browserTab = (id: string, clusterId: string, topicName: string): Tab => ({
  id,
  clusterId,
  nodeId: `topicBrowser:${clusterId}:${topicName}:1`,
  title: topicName,
  icon: "FileText",
  type: "topicBrowser",
  isDirty: false,
  closable: true,
  hasActiveConsumer: false,
  metadata: { topicName },
});
const counts = { queryFiles: 0, consumers: 0, topics: 4, consumerGroups: 0, brokers: 1, alerts: 0 };

describe("navigator nodes", () => {
  it("lists the categories of a connected cluster in their order, consumers only while some run", () => {
    const names = (c: typeof counts) => buildClusterCategories("c1", c).map((n) => n.name);
    expect(names(counts)).toEqual(["Query Editor", "Topics", "Consumer Groups", "Brokers", "Alerts"]);
    expect(names({ ...counts, consumers: 2 })).toEqual(["Query Editor", "Active Consumers", "Topics", "Consumer Groups", "Brokers", "Alerts"]);
    const nodes = buildClusterCategories("c1", { ...counts, consumers: 2 });
    expect(nodes.map((n) => [n.id, n.hasChildren, n.metadata.itemCount])).toEqual([
      ["category:c1:queryEditor", true, 0],
      ["category:c1:consumers", true, 2],
      ["category:c1:topics", true, 4],
      ["category:c1:consumerGroups", false, 0],
      ["category:c1:brokers", true, 1],
      ["category:c1:alerts", false, 0],
    ]);
  });

  it("puts internal topics first, each group in name order, with children only for open browsers", async () => {
    const nodes = await buildTopicNodes("c1", [topic("b"), topic("a"), topic("__consumer_offsets", true), topic("B")], [browserTab("t1", "c1", "a"), browserTab("t2", "c2", "b")]);
    expect(nodes.map((n) => n.name)).toEqual(["__consumer_offsets", "a", "b", "B"]);
    expect(nodes.map((n) => [n.id, n.hasChildren, n.icon])).toEqual([
      ["topic:c1:__consumer_offsets", false, "FileLock"],
      ["topic:c1:a", true, "FileText"],
      ["topic:c1:b", false, "FileText"],
      ["topic:c1:B", false, "FileText"],
    ]);
  });

  it("gives two browsers of one topic two open-tab children", () => {
    const tabs = [browserTab("tab-1", "c1", "orders"), browserTab("tab-2", "c1", "other"), browserTab("tab-3", "c1", "orders")];
    expect(buildOpenTabNodes("c1", "orders", tabs).map((n) => [n.id, n.parentId])).toEqual([
      ["openTab:c1:tab-1", "topic:c1:orders"],
      ["openTab:c1:tab-3", "topic:c1:orders"],
    ]);
  });

  it("builds ids that carry the cluster id second", () => {
    const nodes: TreeNode[] = [
      buildClusterNode(cluster("c1"), "reconnecting"),
      ...buildBrokerNodes("c1", [{ id: 2, host: "h", port: 9092, rack: null, isController: true }]),
      ...buildConsumerGroupNodes("c1", [{ groupId: "g.1", state: "Stable", memberCount: 1, totalLag: 0 }]),
      buildQueryFileNode({ id: "qf-1", clusterId: "c1", name: "q", content: "", createdAt: "", updatedAt: "" }),
    ];
    expect(nodes.map((n) => [n.id, n.name, n.icon])).toEqual([
      ["cluster:c1", "Cluster c1", "Database"],
      ["broker:c1:2", "Broker 2 (Controller)", "Crown"],
      ["consumerGroup:c1:g.1", "g.1", "UserCheck"],
      ["queryFile:c1:qf-1", "q", "FileCode"],
    ]);
    expect(nodes.map((n) => clusterIdFromNodeId(n.id))).toEqual(["c1", "c1", "c1", "c1"]);
    expect(clusterIdFromNodeId("lonely")).toBeUndefined();
    expect(buildClusterNode(cluster("c1"), "error").metadata).toMatchObject({ isConnected: false, isConnecting: false, isReconnecting: false });
    expect(buildClusterNode(cluster("c1"), "error").icon).toBe("DatabaseBackup");
  });

  it("marks a query file with ALERT statements", () => {
    const file = (content: string) => buildQueryFileNode({ id: "qf-1", clusterId: "c1", name: "q", content, createdAt: "", updatedAt: "" });
    expect(file("FROM topic('t')").metadata.hasAlerts).toBe(false);
    expect(file("ALERT 'hot' FROM topic('t') WHERE value.x > 1").metadata.hasAlerts).toBe(true);
  });

  it("counts an alert definition's matches and unread matches", () => {
    const def = { id: "al-1", clusterId: "c1", name: "hot", topicName: "t", enabled: true, offset: "latest" as const, createdAt: "", updatedAt: "" };
    const hit = (alertId: string, isRead: boolean) => ({ id: "x", alertId, alertName: "", clusterId: "c1", topicName: "t", message: {} as never, triggeredAt: "", isRead });
    const node = buildAlertDefinitionNode(def, [hit("al-1", true), hit("al-1", false), hit("al-2", false)]);
    expect(node.metadata).toMatchObject({ triggeredCount: 2, unreadCount: 1, query: "" });
  });

  const node = (type: TreeNode["type"], metadata: Record<string, unknown>): TreeNode => ({ id: "x:c1", type, name: "n", parentId: null, hasChildren: false, icon: "", metadata });

  it.each([
    ["a reconnecting cluster", node("cluster", { isReconnecting: true, isConnecting: true, readOnly: true }), { text: "reconnecting...", tone: "amber" }],
    ["a connecting cluster", node("cluster", { isConnecting: true, readOnly: true }), { text: "connecting...", tone: "yellow" }],
    ["a read-only cluster", node("cluster", { readOnly: true }), { text: "read-only", tone: "orange" }],
    ["a plain cluster", node("cluster", { readOnly: false }), null],
    ["an internal topic", node("topic", { isInternal: true }), { text: "internal", tone: "plain" }],
    ["a category with items", node("category", { itemCount: 12 }), { text: "12", tone: "plain" }],
    ["an empty category", node("category", { itemCount: 0 }), null],
    ["a lagging group", node("consumerGroup", { totalLag: 1234567 }), { text: `lag: ${(1234567).toLocaleString()}`, tone: "orange" }],
    ["a group without lag", node("consumerGroup", { totalLag: 0 }), null],
    ["the controller", node("broker", { isController: true }), { text: "controller", tone: "cyan" }],
    ["a query file with alerts", node("queryFile", { hasAlerts: true }), { text: "alerts", tone: "yellow" }],
    ["an alert with unread matches", node("alert", { unreadCount: 2, triggeredCount: 5, enabled: true }), { text: "2 new", tone: "destructive" }],
    ["an alert with read matches", node("alert", { unreadCount: 0, triggeredCount: 5, enabled: true }), { text: "5", tone: "orange" }],
    ["an enabled alert", node("alert", { enabled: true }), { text: "enabled", tone: "green" }],
    ["a disabled alert", node("alert", { enabled: false }), { text: "disabled", tone: "plain" }],
    ["a manual consumer", node("activeConsumer", { source: "manual" }), { text: "manual", tone: "blue" }],
    ["an alert consumer", node("activeConsumer", { source: "alert" }), { text: "alert", tone: "yellow" }],
  ])("badges %s", (_, n, badge) => {
    expect(nodeBadge(n)).toEqual(badge);
  });
});
