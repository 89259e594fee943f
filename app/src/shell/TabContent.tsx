import { Database, FileText, MousePointerClick, Server, Users } from "lucide-react";
import { useClusterStore } from "../stores/clusterStore";
import { useTabStore } from "../stores/tabStore";
import { routeTab } from "./tabRoute";
import {
  AlertsTab,
  BrokerTab,
  ClusterDashboardTab,
  ConsumerGroupTab,
  ConsumerResultsTab,
  QueryEditorTab,
  QueryFilesOverviewTab,
  TopicBrowserTab,
  TopicDetailsTab,
  TopicManagerTab,
  TriggeredAlertsTab,
} from "./pending";

function CenteredText({ text }: { text: string }) {
  return <div className="flex h-full items-center justify-center text-sm text-muted-foreground">{text}</div>;
}

function EmptyState() {
  const hasClusters = useClusterStore((s) => s.clusters.length > 0);
  const anyConnected = useClusterStore((s) => Object.values(s.connectionStates).some((c) => c.status === "connected"));
  if (!hasClusters) {
    return (
      <div data-testid="empty-state" className="flex h-full flex-col items-center justify-center gap-3 text-center text-muted-foreground">
        <Database className="size-16" aria-hidden />
        <h2 className="text-lg font-semibold text-foreground">No Clusters Configured</h2>
        <p className="text-sm">
          Click the <strong>+</strong> button in the sidebar to add your first Kafka cluster.
        </p>
      </div>
    );
  }
  if (anyConnected) {
    return (
      <div data-testid="empty-state" className="flex h-full flex-col items-center justify-center gap-3 text-center text-muted-foreground">
        <MousePointerClick className="size-12" aria-hidden />
        <h2 className="text-lg font-semibold text-foreground">Open a Tab</h2>
        <p className="text-sm">Double-click on an item in the tree to open it:</p>
        <ul className="space-y-1 text-left text-sm">
          <li className="flex items-center gap-2">
            <FileText className="size-4" aria-hidden /> Topics - View messages, partitions, and config
          </li>
          <li className="flex items-center gap-2">
            <Users className="size-4" aria-hidden /> Consumer Groups - Monitor lag and members
          </li>
          <li className="flex items-center gap-2">
            <Server className="size-4" aria-hidden /> Brokers - View broker details and metrics
          </li>
        </ul>
      </div>
    );
  }
  return (
    <div data-testid="empty-state" className="flex h-full flex-col items-center justify-center gap-3 text-center text-muted-foreground">
      <Database className="size-12" aria-hidden />
      <h2 className="text-lg font-semibold text-foreground">Connect to a Cluster</h2>
      <p className="text-sm">Double-click on a cluster in the sidebar or use the context menu to connect.</p>
    </div>
  );
}

/** Mounts the active tab's view alone, keyed by the tab so a switch always remounts. */
export function TabContent() {
  const tab = useTabStore((s) => s.tabs.find((t) => t.id === s.activeTabId));
  const clusterName = useClusterStore((s) => (tab ? s.clusters.find((c) => c.id === tab.clusterId)?.name : undefined));
  const isConnected = useClusterStore((s) => (tab ? s.connectionStates[tab.clusterId]?.status === "connected" : false));
  if (!tab) return <EmptyState />;

  const route = routeTab(tab, clusterName);
  const key = tab.id;
  switch (route.view) {
    case "topic":
      return <TopicDetailsTab key={key} clusterId={route.clusterId} topicName={route.topicName} isConnected={isConnected} />;
    case "topicBrowser":
      return (
        <TopicBrowserTab key={key} tabId={route.tabId} clusterId={route.clusterId} topicName={route.topicName} isConnected={isConnected} />
      );
    case "consumerGroup":
      return <ConsumerGroupTab key={key} clusterId={route.clusterId} groupId={route.groupId} isConnected={isConnected} />;
    case "broker":
      return <BrokerTab key={key} clusterId={route.clusterId} brokerId={route.brokerId} isConnected={isConnected} />;
    case "dashboard":
      return <ClusterDashboardTab key={key} clusterId={route.clusterId} clusterName={route.clusterName} isConnected={isConnected} />;
    case "manage":
      return <TopicManagerTab key={key} clusterId={route.clusterId} isConnected={isConnected} />;
    case "alerts":
      return <AlertsTab key={key} clusterId={route.clusterId} initialShowBuilder={route.initialShowBuilder} isConnected={isConnected} />;
    case "triggeredAlerts":
      return (
        <TriggeredAlertsTab
          key={key}
          clusterId={route.clusterId}
          alertId={route.alertId}
          alertName={route.alertName}
          isConnected={isConnected}
        />
      );
    case "queryEditor":
      return <QueryEditorTab key={key} clusterId={route.clusterId} fileId={route.fileId} isConnected={isConnected} />;
    case "queryFilesOverview":
      return <QueryFilesOverviewTab key={key} clusterId={route.clusterId} />;
    case "results":
      return <ConsumerResultsTab key={key} clusterId={route.clusterId} consumerId={route.consumerId} topic={route.topic} />;
    case "text":
      return <CenteredText text={route.text} />;
  }
}
