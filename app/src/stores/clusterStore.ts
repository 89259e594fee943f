import { create } from "zustand";
import type { KafkaCluster } from "../bridge/types";

/** A saved cluster as the page keeps it: the backend's record plus page-only flags. */
export interface PageCluster extends KafkaCluster {
  /** A password for this cluster was put in the credential store; never sent, never stored. */
  hasStoredCredential?: boolean;
  /** Why the stored password could not be read the last time it was tried (a locked keyring, no service). */
  storedCredentialError?: string;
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
  // flags of every cluster that is still there.
  setClusters: (clusters) =>
    set((state) => {
      const stored = new Map(state.clusters.filter((c) => c.hasStoredCredential).map((c) => [c.id, c]));
      return {
        clusters: clusters.map((c) => {
          const before = stored.get(c.id);
          if (c.hasStoredCredential !== undefined || !before) return c;
          const kept: PageCluster = { ...c, hasStoredCredential: true };
          if (before.storedCredentialError !== undefined) kept.storedCredentialError = before.storedCredentialError;
          return kept;
        }),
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

