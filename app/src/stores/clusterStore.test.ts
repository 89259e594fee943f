import { beforeEach, describe, expect, it } from "vitest";
import { useClusterStore, type PageCluster } from "./clusterStore";

const cluster = (id: string, extra: Partial<PageCluster> = {}): PageCluster => ({
  id,
  name: `name-${id}`,
  bootstrapServers: ["localhost:9092"],
  authMethod: "NONE",
  authConfig: { type: "None" },
  useTls: false,
  readOnly: false,
  createdAt: "2025-01-01T00:00:00Z",
  updatedAt: "2025-01-01T00:00:00Z",
  ...extra,
});

const store = () => useClusterStore.getState();

describe("useClusterStore", () => {
  beforeEach(() => useClusterStore.setState({ clusters: [], connectionStates: {} }));

  it("keeps the stored-credential flags of clusters that survive a reload", () => {
    store().setClusters([cluster("a"), cluster("b"), cluster("d")]);
    store().updateCluster("a", { hasStoredCredential: true });
    store().updateCluster("d", { hasStoredCredential: true, storedCredentialError: "the keyring is locked" });
    store().setClusters([cluster("b", { name: "renamed" }), cluster("a"), cluster("c"), cluster("d")]);
    const byId = Object.fromEntries(store().clusters.map((c) => [c.id, c]));
    expect(store().clusters.map((c) => c.id)).toEqual(["b", "a", "c", "d"]);
    expect(byId.a.hasStoredCredential).toBe(true);
    expect(byId.a).not.toHaveProperty("storedCredentialError");
    expect(byId.d).toMatchObject({ hasStoredCredential: true, storedCredentialError: "the keyring is locked" });
    expect(byId.b.hasStoredCredential).toBeUndefined();
    expect(byId.b.name).toBe("renamed");
    expect(byId.c.hasStoredCredential).toBeUndefined();
  });

  it("updates one record and removes a cluster with its connection state", () => {
    store().setClusters([cluster("a"), cluster("b")]);
    store().setConnectionState("a", { clusterId: "a", status: "connected" });
    store().updateCluster("b", { readOnly: true });
    expect(store().isClusterReadOnly("b")).toBe(true);
    expect(store().isClusterReadOnly("a")).toBe(false);
    expect(store().isClusterReadOnly("nope")).toBe(false);
    store().removeCluster("a");
    expect(store().clusters.map((c) => c.id)).toEqual(["b"]);
    expect(store().connectionStates).toEqual({});
  });

  it("keeps connectedAt, broker count and controller across status changes", () => {
    store().setConnectionState("a", {
      clusterId: "a",
      status: "connected",
      connectedAt: "2025-01-01T10:00:00.000Z",
      brokerCount: 3,
      controllerId: 1,
    });
    store().updateClusterConnectionStatus("a", "reconnecting", "Connection lost", 2);
    expect(store().connectionStates.a).toEqual({
      clusterId: "a",
      status: "reconnecting",
      error: "Connection lost",
      connectedAt: "2025-01-01T10:00:00.000Z",
      brokerCount: 3,
      controllerId: 1,
      reconnectAttempt: 2,
    });
    store().updateClusterConnectionStatus("a", "connected");
    expect(store().connectionStates.a).toEqual({
      clusterId: "a",
      status: "connected",
      connectedAt: "2025-01-01T10:00:00.000Z",
      brokerCount: 3,
      controllerId: 1,
    });
    store().updateClusterConnectionStatus("a", "error", "bad", 5);
    expect(store().connectionStates.a).toEqual({
      clusterId: "a",
      status: "error",
      error: "bad",
      connectedAt: "2025-01-01T10:00:00.000Z",
      brokerCount: 3,
      controllerId: 1,
    });
  });

  it("stamps connectedAt when a cluster first becomes connected", () => {
    store().updateClusterConnectionStatus("n", "connected");
    expect(Date.parse(store().connectionStates.n.connectedAt!)).not.toBeNaN();
    store().updateClusterConnectionStatus("m", "connecting");
    expect(store().connectionStates.m).toEqual({ clusterId: "m", status: "connecting" });
  });
});
