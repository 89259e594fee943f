import type { ClusterConnectionState, PageCluster } from "./clusterStore";
import type { Tab } from "./tabStore";

export interface TabStripView {
  /** Tabs the strip draws, in store order. */
  visibleTabs: Tab[];
  /** Connected clusters holding tabs; a row of buttons shows them when there are several. */
  clustersWithTabs: PageCluster[];
  /** The cluster whose tabs are shown, when the strip is narrowed to one. */
  shownClusterId: string | null;
}

/** Which tabs the strip shows when several connected clusters hold tabs. */
export function tabStripView(
  tabs: Tab[],
  clusters: PageCluster[],
  connectionStates: Record<string, ClusterConnectionState>,
  activeInstanceId: string | null,
  activeTabId: string | null,
): TabStripView {
  const clustersWithTabs = clusters.filter(
    (c) => connectionStates[c.id]?.status === "connected" && tabs.some((t) => t.clusterId === c.id),
  );
  if (clustersWithTabs.length === 0) return { visibleTabs: tabs, clustersWithTabs, shownClusterId: null };
  const has = (id: string | null | undefined) => id != null && clustersWithTabs.some((c) => c.id === id);
  let shown: string;
  if (clustersWithTabs.length === 1) shown = clustersWithTabs[0].id;
  else {
    const activeTabCluster = tabs.find((t) => t.id === activeTabId)?.clusterId;
    shown = has(activeInstanceId) ? activeInstanceId! : has(activeTabCluster) ? activeTabCluster! : clustersWithTabs[0].id;
  }
  return { visibleTabs: tabs.filter((t) => t.clusterId === shown), clustersWithTabs, shownClusterId: shown };
}
