// STAND-INS for the views behind each tab kind, built separately. Each keeps the
// interface its real counterpart has, so replacing an import is all the merge needs.

function NotAvailable({ what }: { what: string }) {
  return (
    <div data-testid="view-not-available" className="flex h-full items-center justify-center text-sm text-muted-foreground">
      {what} is not available yet
    </div>
  );
}

type Connected = { clusterId: string; isConnected: boolean };

export const TopicDetailsTab = (_: Connected & { topicName: string }) => <NotAvailable what="Topic details" />;
export const ConsumerGroupTab = (_: Connected & { groupId: string }) => <NotAvailable what="Consumer group view" />;
export const BrokerTab = (_: Connected & { brokerId: number }) => <NotAvailable what="Broker view" />;
export const ClusterDashboardTab = (_: Connected & { clusterName: string }) => <NotAvailable what="Cluster dashboard" />;
export const TopicManagerTab = (_: Connected) => <NotAvailable what="Topic manager" />;
export { AlertsTab } from "../alerts/AlertsTab";
export { TriggeredAlertsTab } from "../alerts/TriggeredAlertsTab";
export const QueryEditorTab = (_: Connected & { fileId: string }) => <NotAvailable what="Query editor" />;
export { QueryFilesOverviewTab } from "../queryFiles/QueryFilesOverviewTab";
export { ConsumerResultsTab } from "../results/ConsumerResultsTab";
export { TopicBrowserTab } from "../browser/TopicBrowserTab";
