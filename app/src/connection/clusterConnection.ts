// Connecting, disconnecting, cancelling and removing saved clusters, as the
// navigator asks for them. Views hold the pending confirmation; this holds the rules.
import { kafkaConnect, kafkaDeleteCluster, kafkaDisconnect } from "../bridge/commands";
import { rejectionText } from "../bridge/rejection";
import { useClusterStore } from "../stores/clusterStore";
import { useTabStore } from "../stores/tabStore";
import { useAlertStore } from "../query/alertStore";
import { useQueryFileStore } from "../query/queryFileStore";
import { pageLog } from "./pageLog";
import { readStoredPassword } from "./storedCredentials";
import type { PendingConfirm } from "../ui/ConfirmDialog";

const CATEGORY = "connection";

export interface NavigatorHooks {
  setExpanded: (nodeId: string, expanded: boolean) => void;
  clearClusterData: (clusterId: string) => void;
  loadClusterCategories: (clusterId: string) => Promise<void>;
}

const findCluster = (clusterId: string) => useClusterStore.getState().clusters.find((c) => c.id === clusterId);

export async function connectCluster(clusterId: string, hooks: NavigatorHooks): Promise<void> {
  const cluster = findCluster(clusterId);
  if (!cluster) return;
  const store = useClusterStore.getState();
  store.updateClusterConnectionStatus(clusterId, "connecting");
  const quoted = `"${cluster.name}"`;
  try {
    let password: string | undefined;
    if (cluster.authMethod !== "NONE" && cluster.hasStoredCredential) {
      password = await readStoredPassword(clusterId);
    }
    const answer = await kafkaConnect({ clusterId, password });
    if (answer.success) {
      store.setConnectionState(clusterId, {
        clusterId,
        status: "connected",
        connectedAt: new Date().toISOString(),
        brokerCount: answer.brokerCount,
        controllerId: answer.controllerId,
      });
      pageLog("info", `Connected to cluster ${quoted}`, {
        category: CATEGORY,
        details: `${answer.brokerCount} broker(s), controller: ${answer.controllerId}`,
      });
      hooks.setExpanded(`cluster:${clusterId}`, true);
      useAlertStore.getState().loadAlerts(clusterId);
      useQueryFileStore.getState().loadFiles(clusterId);
      await hooks.loadClusterCategories(clusterId);
    } else {
      store.updateClusterConnectionStatus(clusterId, "error", answer.error);
      pageLog("error", `Failed to connect to cluster ${quoted}`, { category: CATEGORY, details: answer.error });
    }
  } catch (e) {
    const text = rejectionText(e);
    store.updateClusterConnectionStatus(clusterId, "error", text);
    pageLog("error", `Failed to connect to cluster ${quoted}`, { category: CATEGORY, details: text });
  }
}

export async function disconnectCluster(clusterId: string, hooks: Pick<NavigatorHooks, "clearClusterData">): Promise<void> {
  const tabs = useTabStore.getState();
  if (tabs.getTabsForCluster(clusterId).length > 0) tabs.closeTabsForCluster(clusterId);
  const quoted = `"${findCluster(clusterId)?.name ?? clusterId}"`;
  try {
    await kafkaDisconnect(clusterId);
    pageLog("info", `Disconnected from cluster ${quoted}`, { category: CATEGORY });
  } catch (e) {
    console.error("Disconnect error:", e);
    pageLog("error", `Error disconnecting from cluster ${quoted}`, { category: CATEGORY, details: rejectionText(e) });
  }
  useClusterStore.getState().updateClusterConnectionStatus(clusterId, "disconnected");
  hooks.clearClusterData(clusterId);
}

/** The disconnect confirmation, or null when the cluster has no open tab and disconnects at once. */
export function disconnectConfirmation(clusterId: string, onConfirm: () => Promise<void>): PendingConfirm | null {
  const tabs = useTabStore.getState();
  const n = tabs.getTabsForCluster(clusterId).length;
  if (n === 0) return null;
  const consumers = tabs.hasActiveConsumerInCluster(clusterId) ? " with active consumers" : "";
  return {
    title: "Disconnect from Cluster",
    message: `This cluster has ${n} open tab(s)${consumers}. Disconnecting will close them. Continue?`,
    confirmLabel: "Disconnect",
    danger: true,
    onConfirm,
  };
}

export function cancelConnect(clusterId: string): void {
  useClusterStore.getState().updateClusterConnectionStatus(clusterId, "disconnected");
  pageLog("warning", `Connection to cluster "${findCluster(clusterId)?.name ?? clusterId}" cancelled`, { category: CATEGORY });
}

export async function removeCluster(
  clusterId: string,
  name: string,
  isConnected: boolean,
  hooks: Pick<NavigatorHooks, "clearClusterData">,
): Promise<void> {
  useTabStore.getState().closeTabsForCluster(clusterId);
  if (isConnected) {
    try {
      await kafkaDisconnect(clusterId);
    } catch (e) {
      console.error("Disconnect error:", e);
    }
  }
  try {
    await kafkaDeleteCluster({ clusterId });
    pageLog("info", `Cluster "${name}" removed`, { category: CATEGORY });
  } catch (e) {
    console.error("Failed to delete cluster:", e);
    pageLog("error", `Failed to remove cluster: ${rejectionText(e)}`, { category: CATEGORY });
  }
  hooks.clearClusterData(clusterId);
  useClusterStore.getState().removeCluster(clusterId);
}

export function removeConfirmation(clusterId: string, name: string, onConfirm: () => Promise<void>): PendingConfirm {
  const n = useTabStore.getState().getTabsForCluster(clusterId).length;
  return {
    title: "Remove Cluster",
    message: n > 0 ? `Cluster "${name}" has ${n} open tab(s). Remove anyway?` : `Remove cluster "${name}"?`,
    confirmLabel: "Remove",
    danger: true,
    onConfirm,
  };
}
