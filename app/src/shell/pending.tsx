// The views behind each tab kind, in one place for the router.

export { TopicBrowserTab } from "../browser/TopicBrowserTab";
export { ConsumerGroupTab } from "../admin/ConsumerGroupTab";
export { BrokerTab } from "../admin/BrokerTab";
export { ClusterDashboardTab } from "../admin/ClusterDashboardTab";
export { AlertsTab } from "../alerts/AlertsTab";
export { TriggeredAlertsTab } from "../alerts/TriggeredAlertsTab";
export { QueryEditorTab } from "../editor/QueryEditorTab";
export { QueryFilesOverviewTab } from "../queryFiles/QueryFilesOverviewTab";
export { ConsumerResultsTab } from "../results/ConsumerResultsTab";
export { TopicDetailsTab } from "../topics/TopicDetailsTab";
export { TopicManagerTab } from "../topics/TopicManagerTab";
