import { create } from "zustand";
import type { KafkaCluster } from "../bridge/types";

/** A saved cluster as the page keeps it: the backend's record plus a page-only flag. */
export interface PageCluster extends KafkaCluster {
  /** A password for this cluster was put in the credential store; never sent, never stored. */
  hasStoredCredential?: boolean;
}

export type ConnectionStatus = "connecting" | "connected" | "reconnecting" | "disconnected" | "error";

export interface ClusterConnectionState {
  clusterId: string;
  status: ConnectionStatus;
  error?: string;
  connectedAt?: string;
  brokerCount?: number;
  controllerId?: number;
  reconnectAttempt?: number;
}

export interface ClusterStoreState {
  clusters: PageCluster[];
  connectionStates: Record<string, ClusterConnectionState>;
  setClusters: (clusters: PageCluster[]) => void;
  updateCluster: (clusterId: string, fields: Partial<PageCluster>) => void;
  removeCluster: (clusterId: string) => void;
  setConnectionState: (clusterId: string, state: ClusterConnectionState) => void;
  updateClusterConnectionStatus: (clusterId: string, status: ConnectionStatus, error?: string, reconnectAttempt?: number) => void;
  isClusterReadOnly: (clusterId: string) => boolean;
}

export const useClusterStore = create<ClusterStoreState>()((set, get) => ({
  clusters: [],
  connectionStates: {},

  // The backend's list knows nothing of stored passwords, so a reload keeps the
  // flag of every cluster that is still there.
  setClusters: (clusters) =>
    set((state) => {
      const stored = new Set(state.clusters.filter((c) => c.hasStoredCredential).map((c) => c.id));
      return {
        clusters: clusters.map((c) =>
          c.hasStoredCredential === undefined && stored.has(c.id) ? { ...c, hasStoredCredential: true } : c,
        ),
      };
    }),

  updateCluster: (clusterId, fields) =>
    set((state) => ({ clusters: state.clusters.map((c) => (c.id === clusterId ? { ...c, ...fields } : c)) })),

  removeCluster: (clusterId) =>
    set((state) => {
      const { [clusterId]: _dropped, ...connectionStates } = state.connectionStates;
      return { clusters: state.clusters.filter((c) => c.id !== clusterId), connectionStates };
    }),

  setConnectionState: (clusterId, connection) =>
    set((state) => ({ connectionStates: { ...state.connectionStates, [clusterId]: connection } })),

  updateClusterConnectionStatus: (clusterId, status, error, reconnectAttempt) =>
    set((state) => {
      const previous = state.connectionStates[clusterId];
      const next: ClusterConnectionState = { clusterId, status };
      if (error !== undefined) next.error = error;
      const connectedAt = status === "connected" ? (previous?.connectedAt ?? new Date().toISOString()) : previous?.connectedAt;
      if (connectedAt !== undefined) next.connectedAt = connectedAt;
      if (previous?.brokerCount !== undefined) next.brokerCount = previous.brokerCount;
      if (previous?.controllerId !== undefined) next.controllerId = previous.controllerId;
      if (status === "reconnecting" && reconnectAttempt !== undefined) next.reconnectAttempt = reconnectAttempt;
      return { connectionStates: { ...state.connectionStates, [clusterId]: next } };
    }),

  isClusterReadOnly: (clusterId) => get().clusters.find((c) => c.id === clusterId)?.readOnly === true,
}));

