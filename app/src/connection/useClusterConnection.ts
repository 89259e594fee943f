import { useCallback, useMemo, useRef, useState } from "react";
import { useClusterStore } from "../stores/clusterStore";
import {
  cancelConnect,
  connectCluster,
  disconnectCluster,
  disconnectConfirmation,
  removeCluster,
  removeConfirmation,
  type NavigatorHooks,
} from "./clusterConnection";
import type { PendingConfirm } from "../ui/ConfirmDialog";

export interface ClusterConnectionOptions {
  setExpanded: (nodeId: string, expanded: boolean) => void;
  clearClusterData: (clusterId: string) => void;
  loadClusterCategories: (clusterId: string) => Promise<void>;
}

export function useClusterConnection(options: ClusterConnectionOptions) {
  const clusters = useClusterStore((s) => s.clusters);
  const [pendingConfirm, setPendingConfirm] = useState<PendingConfirm | null>(null);
  // Handlers stay the same across renders while reading the latest navigator hooks.
  const latest = useRef<NavigatorHooks>(options);
  latest.current = options;
  const hooks: NavigatorHooks = useMemo(
    () => ({
      setExpanded: (nodeId, expanded) => latest.current.setExpanded(nodeId, expanded),
      clearClusterData: (clusterId) => latest.current.clearClusterData(clusterId),
      loadClusterCategories: (clusterId) => latest.current.loadClusterCategories(clusterId),
    }),
    [],
  );

  const handleConnect = useCallback((clusterId: string) => connectCluster(clusterId, hooks), [hooks]);

  const handleDisconnect = useCallback(
    async (clusterId: string) => {
      const run = () => disconnectCluster(clusterId, hooks);
      const confirm = disconnectConfirmation(clusterId, run);
      if (confirm) setPendingConfirm(confirm);
      else await run();
    },
    [hooks],
  );

  const handleCancelConnect = useCallback((clusterId: string) => cancelConnect(clusterId), []);

  const handleRemoveCluster = useCallback(
    (clusterId: string, name: string, isConnected: boolean) =>
      setPendingConfirm(removeConfirmation(clusterId, name, () => removeCluster(clusterId, name, isConnected, hooks))),
    [hooks],
  );

  const pendingRef = useRef<PendingConfirm | null>(null);
  pendingRef.current = pendingConfirm;
  const handleConfirmAction = useCallback(() => {
    const pending = pendingRef.current;
    pendingRef.current = null;
    setPendingConfirm(null);
    if (pending) void pending.onConfirm();
  }, []);
  const handleCancelAction = useCallback(() => setPendingConfirm(null), []);

  return {
    handleConnect,
    handleDisconnect,
    handleCancelConnect,
    handleRemoveCluster,
    clusters,
    pendingConfirm,
    handleConfirmAction,
    handleCancelAction,
  };
}
