import type { TreeNodeType } from "./treeNode";

export type TabType =
  | "topic"
  | "topicBrowser"
  | "consumerGroup"
  | "broker"
  | "dashboard"
  | "manage"
  | "alerts"
  | "triggeredAlerts"
  | "queryEditor"
  | "queryFilesOverview"
  | "results";

/** Which tab a tree node opens; nodes not listed open none. */
export const nodeTypeToTabType: Partial<Record<TreeNodeType, TabType>> = {
  topic: "topic",
  consumerGroup: "consumerGroup",
  broker: "broker",
  queryFile: "queryEditor",
};

export const tabIcons: Record<string, string> = {
  topic: "FileText",
  topicBrowser: "FileText",
  consumerGroup: "Users",
  broker: "Server",
  dashboard: "LayoutDashboard",
  manage: "Settings",
  alerts: "Bell",
  triggeredAlerts: "MailOpen",
  queryEditor: "FileCode",
  queryFilesOverview: "FolderCode",
  results: "MessageSquare",
};

export function tabIconFor(key: string): string {
  return Object.hasOwn(tabIcons, key) ? tabIcons[key] : "File";
}
