import type { Tab } from "../stores/tabStore";

/** What the view area shows for a tab: one view with its keys, or a text. */
export type TabRoute =
  | { view: "topic"; clusterId: string; topicName: string }
  | { view: "topicBrowser"; tabId: string; clusterId: string; topicName: string }
  | { view: "consumerGroup"; clusterId: string; groupId: string }
  | { view: "broker"; clusterId: string; brokerId: number }
  | { view: "dashboard"; clusterId: string; clusterName: string }
  | { view: "manage"; clusterId: string }
  | { view: "alerts"; clusterId: string; initialShowBuilder: boolean }
  | { view: "triggeredAlerts"; clusterId: string; alertId: string; alertName: string }
  | { view: "queryEditor"; clusterId: string; fileId: string }
  | { view: "queryFilesOverview"; clusterId: string }
  | { view: "results"; clusterId: string; consumerId: string; topic: string }
  | { view: "text"; text: string };

function withoutPrefix(text: string, prefix: string) {
  return text.startsWith(prefix) ? text.slice(prefix.length) : text;
}

function withoutSuffix(text: string, suffix: string) {
  return text.endsWith(suffix) ? text.slice(0, -suffix.length) : text;
}

// Views load by the key kept in the metadata when the tab was opened; tabs
// opened before that was kept fall back to the title.
export function routeTab(tab: Tab, clusterName: string | undefined): TabRoute {
  const { clusterId, metadata } = tab;
  switch (tab.type) {
    case "topic":
      return { view: "topic", clusterId, topicName: metadata?.topicName ?? tab.title };
    case "topicBrowser":
      return metadata?.topicName
        ? { view: "topicBrowser", tabId: tab.id, clusterId, topicName: metadata.topicName }
        : { view: "text", text: "Topic not found" };
    case "consumerGroup":
      return { view: "consumerGroup", clusterId, groupId: metadata?.groupId ?? tab.title };
    case "broker":
      return { view: "broker", clusterId, brokerId: Number.parseInt(metadata?.brokerId ?? withoutPrefix(tab.title, "Broker "), 10) };
    case "dashboard":
      return { view: "dashboard", clusterId, clusterName: clusterName ?? "" };
    case "manage":
      return { view: "manage", clusterId };
    case "alerts":
      return { view: "alerts", clusterId, initialShowBuilder: metadata?.showBuilder === "true" };
    case "triggeredAlerts":
      return metadata?.alertId
        ? { view: "triggeredAlerts", clusterId, alertId: metadata.alertId, alertName: withoutSuffix(tab.title, " - Triggered") }
        : { view: "text", text: "Alert not found" };
    case "queryEditor":
      return metadata?.fileId ? { view: "queryEditor", clusterId, fileId: metadata.fileId } : { view: "text", text: "Query file not found" };
    case "queryFilesOverview":
      return { view: "queryFilesOverview", clusterId };
    case "results":
      return metadata?.consumerId && metadata.topic
        ? { view: "results", clusterId, consumerId: metadata.consumerId, topic: metadata.topic }
        : { view: "text", text: "Consumer not found" };
    default:
      return { view: "text", text: `Unknown tab type: ${String((tab as { type: unknown }).type)}` };
  }
}
