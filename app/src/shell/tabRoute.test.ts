import { describe, expect, it } from "vitest";
import { routeTab } from "./tabRoute";
import type { Tab, TabMetadata } from "../stores/tabStore";

const tab = (type: string, title: string, metadata?: TabMetadata): Tab =>
  ({ id: "tab-1", clusterId: "c1", nodeId: "n", title, icon: "File", type, isDirty: false, closable: true, hasActiveConsumer: false, metadata }) as Tab;

describe("routeTab", () => {
  it.each([
    [tab("topic", "orders"), { view: "topic", clusterId: "c1", topicName: "orders" }],
    [tab("topicBrowser", "renamed", { topicName: "orders" }), { view: "topicBrowser", tabId: "tab-1", clusterId: "c1", topicName: "orders" }],
    [tab("topicBrowser", "orders"), { view: "text", text: "Topic not found" }],
    [tab("consumerGroup", "g1"), { view: "consumerGroup", clusterId: "c1", groupId: "g1" }],
    [tab("broker", "Broker 3"), { view: "broker", clusterId: "c1", brokerId: 3 }],
    [tab("dashboard", "Prod Dashboard"), { view: "dashboard", clusterId: "c1", clusterName: "Prod" }],
    [tab("manage", "Prod Topics"), { view: "manage", clusterId: "c1" }],
    [tab("alerts", "Prod Alerts", { showBuilder: "true" }), { view: "alerts", clusterId: "c1", initialShowBuilder: true }],
    [tab("alerts", "Prod Alerts"), { view: "alerts", clusterId: "c1", initialShowBuilder: false }],
    [
      tab("triggeredAlerts", "High lag - Triggered", { alertId: "a1" }),
      { view: "triggeredAlerts", clusterId: "c1", alertId: "a1", alertName: "High lag" },
    ],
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
