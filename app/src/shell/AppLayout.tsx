import { useCallback, useEffect, useRef, useState } from "react";
import { kafkaListClusters } from "../bridge/commands";
import { useBackendEvents } from "../hub/useBackendEvents";
import { useClusterStore, type PageCluster } from "../stores/clusterStore";
import type { Tab } from "../stores/tabStore";
import { useActivityLogStore } from "../activityLog/store";
import { ActivityLogPanel } from "../activityLog/ActivityLogPanel";
import { ConfirmDialog } from "../ui/ConfirmDialog";
import { Sidebar } from "../navigator/Sidebar";
import { ClusterDialog } from "../navigator/ClusterDialog";
import { useHealthMonitor } from "../connection/useHealthMonitor";
import { restoreStoredCredentialFlags } from "../connection/storedCredentials";
import { TabBar } from "./TabBar";
import { TabContent } from "./TabContent";

async function loadClusters() {
  try {
    const { clusters } = await kafkaListClusters();
    useClusterStore.getState().setClusters(clusters);
  } catch (e) {
    console.error("Failed to load clusters:", e);
    return;
  }
  // The list knows nothing of stored passwords; ask the credential store.
  await restoreStoredCredentialFlags();
}

type ClusterDialogState = { open: false } | { open: true; cluster: PageCluster | null };

export function AppLayout() {
  useBackendEvents();
  useHealthMonitor();

  useEffect(() => {
    void loadClusters();
  }, []);

  const [clusterDialog, setClusterDialog] = useState<ClusterDialogState>({ open: false });
  const onAddCluster = useCallback(() => setClusterDialog({ open: true, cluster: null }), []);
  const onEditCluster = useCallback((clusterId: string) => {
    const cluster = useClusterStore.getState().clusters.find((c) => c.id === clusterId);
    if (cluster) setClusterDialog({ open: true, cluster });
  }, []);

  // One pending question "close a tab whose consumer runs?"; the answer settles its promise.
  const [closing, setClosing] = useState<Tab | null>(null);
  const answer = useRef<((close: boolean) => void) | null>(null);
  const settle = (close: boolean) => {
    answer.current?.(close);
    answer.current = null;
    setClosing(null);
  };
  const onCloseWithConsumer = useCallback(
    (tab: Tab) =>
      new Promise<boolean>((resolve) => {
        answer.current?.(false);
        answer.current = resolve;
        setClosing(tab);
      }),
    [],
  );

  return (
    <div className="flex h-full min-h-0">
      <aside className="w-[320px] shrink-0 border-r bg-sidebar text-sidebar-foreground">
        <Sidebar onAddCluster={onAddCluster} onEditCluster={onEditCluster} />
      </aside>
      <div className="flex min-w-0 flex-1 flex-col">
        <TabBar onCloseWithConsumer={onCloseWithConsumer} />
        <main className="min-h-0 flex-1 overflow-auto">
          <TabContent />
        </main>
        <ActivityLogPanel toolId="orvane" useStore={useActivityLogStore} />
      </div>
      <ClusterDialog
        open={clusterDialog.open}
        cluster={clusterDialog.open ? clusterDialog.cluster : null}
        onClose={() => setClusterDialog({ open: false })}
        onSaved={() => {
          setClusterDialog({ open: false });
          void loadClusters();
        }}
      />
      <ConfirmDialog
        testId="close-tab-confirm"
        pending={
          closing && {
            title: "Close Tab with Active Consumer",
            message: `Tab "${closing.title}" has an active consumer. Are you sure you want to close it?`,
            confirmLabel: "Close",
            danger: true,
            onConfirm: () => settle(true),
          }
        }
        onConfirm={() => settle(true)}
        onCancel={() => settle(false)}
      />
    </div>
  );
}
