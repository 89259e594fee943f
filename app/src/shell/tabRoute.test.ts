import { describe, expect, it } from "vitest";
import { routeTab } from "./tabRoute";
import { useTabStore, type Tab, type TabMetadata } from "../stores/tabStore";
import type { TreeNode } from "../stores/treeNode";

const tab = (type: string, title: string, metadata?: TabMetadata): Tab =>
  ({ id: "tab-1", clusterId: "c1", nodeId: "n", title, icon: "File", type, isDirty: false, closable: true, hasActiveConsumer: false, metadata }) as Tab;

describe("routeTab", () => {
  it.each([
    [tab("topic", "orders"), { view: "topic", clusterId: "c1", topicName: "orders" }],
    [tab("topicBrowser", "renamed", { topicName: "orders" }), { view: "topicBrowser", tabId: "tab-1", clusterId: "c1", topicName: "orders" }],
    [tab("topicBrowser", "orders"), { view: "text", text: "Topic not found" }],
    [tab("topic", "renamed", { topicName: "orders" }), { view: "topic", clusterId: "c1", topicName: "orders" }],
    [tab("consumerGroup", "g1"), { view: "consumerGroup", clusterId: "c1", groupId: "g1" }],
    [tab("consumerGroup", "renamed", { groupId: "g1" }), { view: "consumerGroup", clusterId: "c1", groupId: "g1" }],
    [tab("broker", "Broker 3"), { view: "broker", clusterId: "c1", brokerId: 3 }],
    [tab("broker", "my broker", { brokerId: "3" }), { view: "broker", clusterId: "c1", brokerId: 3 }],
    [tab("dashboard", "Prod Dashboard"), { view: "dashboard", clusterId: "c1", clusterName: "Prod" }],
    [tab("manage", "Prod Topics"), { view: "manage", clusterId: "c1" }],
    [tab("alerts", "Prod Alerts", { showBuilder: "true" }), { view: "alerts", clusterId: "c1", initialShowBuilder: true }],
    [tab("alerts", "Prod Alerts"), { view: "alerts", clusterId: "c1", initialShowBuilder: false }],
    [
      tab("triggeredAlerts", "High lag - Triggered", { alertId: "a1" }),
      { view: "triggeredAlerts", clusterId: "c1", alertId: "a1", alertName: "High lag" },
    ],
    [tab("triggeredAlerts", "renamed", { alertId: "a1" }), { view: "triggeredAlerts", clusterId: "c1", alertId: "a1", alertName: "renamed" }],
    [tab("triggeredAlerts", "x - Triggered"), { view: "text", text: "Alert not found" }],
    [tab("queryEditor", "q", { fileId: "qf-1" }), { view: "queryEditor", clusterId: "c1", fileId: "qf-1" }],
    [tab("queryEditor", "q"), { view: "text", text: "Query file not found" }],
    [tab("queryFilesOverview", "Prod Query Files"), { view: "queryFilesOverview", clusterId: "c1" }],
    [tab("results", "Results: t", { consumerId: "k1", topic: "t" }), { view: "results", clusterId: "c1", consumerId: "k1", topic: "t" }],
    [tab("results", "Results: t", { consumerId: "k1" }), { view: "text", text: "Consumer not found" }],
    [tab("bogus", "x"), { view: "text", text: "Unknown tab type: bogus" }],
  ])("routes %o", (t, route) => {
    expect(routeTab(t, "Prod")).toEqual(route);
  });
});

describe("a renamed tab keeps its view's key", () => {
  const node = (type: TreeNode["type"], name: string, metadata: Record<string, unknown>): TreeNode =>
    ({ id: `${type}:c1:${name}`, type, name, parentId: null, hasChildren: false, icon: "", metadata: { clusterId: "c1", ...metadata } });

  it.each([
    [node("topic", "orders", { topicName: "orders" }), { topicName: "orders" }],
    [node("consumerGroup", "billing", { groupId: "billing" }), { groupId: "billing" }],
    [node("broker", "Broker 2", { brokerId: 2 }), { brokerId: 2 }],
  ])("%s", (n, key) => {
    useTabStore.setState({ tabs: [], activeTabId: null });
    useTabStore.getState().openTab(n);
    const opened = useTabStore.getState().tabs[0];
    useTabStore.getState().renameTab(opened.id, "Broker 9");
    const renamed = useTabStore.getState().tabs[0];
    expect(renamed.title).toBe("Broker 9");
    expect(routeTab(renamed, "Prod")).toMatchObject(key);
  });
});
