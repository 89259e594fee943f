import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import { useClusterStore } from "../stores/clusterStore";
import { useSettingsStore } from "../settings/settingsStore";
import { useActivityLogStore } from "../activityLog/store";
import { createHealthLoop, type HealthLoop } from "./healthLoop";
import { cluster, fakeBridge, hang } from "./testBridge";

const failure = { code: "CONNECTION_ERROR", message: "Health check failed: BrokerTransportFailure" };
const entries = () => useActivityLogStore.getState().entries.map((e) => ({ level: e.level, message: e.message, details: e.details, category: e.category }));
const stateOf = (id: string) => useClusterStore.getState().connectionStates[id];

function connected(id: string, fields: Parameters<typeof cluster>[1] = {}) {
  const store = useClusterStore.getState();
  store.setClusters([...store.clusters, cluster(id, fields)]);
  store.setConnectionState(id, { clusterId: id, status: "connected", connectedAt: "2025-01-01T10:00:00.000Z", brokerCount: 3, controllerId: 1 });
}

describe("health loop", () => {
  let loop: HealthLoop;

  beforeEach(() => {
    vi.useFakeTimers();
    useClusterStore.setState({ clusters: [], connectionStates: {} });
    useActivityLogStore.getState().clearEntries();
    useSettingsStore.setState({ healthCheckIntervalSeconds: 30, maxReconnectAttempts: 3 });
    loop = createHealthLoop();
  });
  afterEach(() => {
    loop.stop();
    vi.useRealTimers();
    vi.unstubAllGlobals();
  });

  it("runs the first cycle 5 s after start and then every interval", async () => {
    const bridge = fakeBridge({ kafka_health_check: () => ({ healthy: true, clusterId: "a", latencyMs: 7 }) });
    connected("a");
    loop.start(30);
    await vi.advanceTimersByTimeAsync(4999);
    expect(bridge.count("kafka_health_check")).toBe(0);
    await vi.advanceTimersByTimeAsync(1);
    expect(bridge.count("kafka_health_check")).toBe(1);
    await vi.advanceTimersByTimeAsync(25000);
    expect(bridge.count("kafka_health_check")).toBe(2);
    await vi.advanceTimersByTimeAsync(30000);
    expect(bridge.count("kafka_health_check")).toBe(3);
    expect(entries().at(-1)).toEqual({
      level: "debug",
      message: "Health check OK: Cluster a",
      details: "Cluster: Cluster a\nLatency: 7ms",
      category: "health-check",
    });
    expect(stateOf("a").status).toBe("connected");
  });

  it.each([0, -5])("runs no check at all with the interval %i", async (interval) => {
    const bridge = fakeBridge({ kafka_health_check: () => ({ latencyMs: 1 }) });
    connected("a");
    loop.start(interval);
    await vi.advanceTimersByTimeAsync(120000);
    expect(bridge.calls).toEqual([]);
  });

  it("checks only connected and reconnecting clusters", async () => {
    const bridge = fakeBridge({ kafka_health_check: () => ({ latencyMs: 1 }) });
    connected("a");
    connected("b");
    connected("c");
    useClusterStore.getState().updateClusterConnectionStatus("b", "reconnecting", "x", 1);
    useClusterStore.getState().updateClusterConnectionStatus("c", "error", "x");
    await loop.cycle();
    expect(bridge.argsOf("kafka_health_check").map((a) => a.clusterId).sort()).toEqual(["a", "b"]);
    expect(stateOf("b")).toMatchObject({ status: "connected", brokerCount: 3, connectedAt: "2025-01-01T10:00:00.000Z" });
    expect(stateOf("b").reconnectAttempt).toBeUndefined();
    expect(entries().map((e) => e.message)).toContain("Reconnected to Cluster b");
  });

  it("with 3 allowed attempts, four failures reconnect three times and then give up", async () => {
    const bridge = fakeBridge({
      kafka_health_check: () => Promise.reject(failure),
      kafka_connect: () => Promise.reject({ code: "CONNECTION_ERROR", message: "Failed to fetch metadata" }),
    });
    connected("a", { name: "Prod" });
    const seen: unknown[] = [];
    for (let i = 1; i <= 3; i++) {
      await loop.cycle();
      const s = stateOf("a");
      seen.push([s.status, s.reconnectAttempt, s.error]);
      expect(bridge.count("kafka_connect")).toBe(i);
    }
    expect(seen).toEqual([
      ["reconnecting", 1, "Connection lost"],
      ["reconnecting", 2, "Connection lost"],
      ["reconnecting", 3, "Connection lost"],
    ]);
    await loop.cycle();
    expect(bridge.count("kafka_connect")).toBe(3);
    expect(stateOf("a")).toMatchObject({ status: "disconnected", error: "Connection lost after 3 reconnect attempt(s): Connection lost" });
    const log = entries();
    expect(log.filter((e) => e.level === "warning").map((e) => e.message)).toEqual([
      "Health check failed for Prod (1/3), reconnecting...",
      "Health check failed for Prod (2/3), reconnecting...",
      "Health check failed for Prod (3/3), reconnecting...",
    ]);
    expect(log.at(-1)).toEqual({
      level: "error",
      message: "Connection to Prod lost (3 retries exhausted)",
      details: "Error: Connection lost",
      category: "health-check",
    });
    // Marked disconnected, it leaves the checks.
    await loop.cycle();
    expect(bridge.count("kafka_health_check")).toBe(4);
  });

  it("with 0 allowed attempts, the first failure disconnects without a reconnect", async () => {
    useSettingsStore.setState({ maxReconnectAttempts: 0 });
    const bridge = fakeBridge({ kafka_health_check: () => Promise.reject(failure), kafka_connect: () => ({ success: true }) });
    connected("a", { name: "Prod" });
    await loop.cycle();
    expect(bridge.count("kafka_connect")).toBe(0);
    expect(stateOf("a")).toMatchObject({ status: "disconnected", error: "Connection lost: Connection lost" });
    expect(entries().at(-1)?.message).toBe("Connection to Prod lost");
  });

  it("counts an answer later than 10 s as failed with \"Health check timeout\"", async () => {
    useSettingsStore.setState({ maxReconnectAttempts: 0 });
    fakeBridge({ kafka_health_check: hang });
    connected("a");
    const cycle = loop.cycle();
    await vi.advanceTimersByTimeAsync(9999);
    expect(stateOf("a").status).toBe("connected");
    await vi.advanceTimersByTimeAsync(1);
    await cycle;
    expect(stateOf("a").error).toBe("Connection lost: Health check timeout");
    expect(useActivityLogStore.getState().entries.at(-1)?.durationMs).toBe(10000);
  });

  it("reconnects with the stored password, and never calls for a SASL cluster without one", async () => {
    const bridge = fakeBridge({
      kafka_health_check: () => Promise.reject(failure),
      get_credential: () => ({ secret: "s3cret" }),
      kafka_connect: () => ({ success: true, clusterId: "x", brokerCount: 1, controllerId: 9 }),
    });
    const sasl = { authMethod: "SASL_SCRAM_256" as const, authConfig: { type: "Sasl" as const, username: "u" } };
    connected("with", { ...sasl, hasStoredCredential: true });
    connected("without", sasl);
    await loop.cycle();
    expect(bridge.argsOf("get_credential")).toEqual([{ serviceKey: "kafka:sasl:with" }]);
    expect(bridge.argsOf("kafka_connect")).toEqual([{ clusterId: "with", password: "s3cret" }]);
    // The reconnect keeps what the connect knew, not the reconnect's answer.
    expect(stateOf("with")).toEqual({ clusterId: "with", status: "connected", connectedAt: "2025-01-01T10:00:00.000Z", brokerCount: 3, controllerId: 1 });
    expect(stateOf("without")).toMatchObject({ status: "reconnecting", reconnectAttempt: 1 });
    expect(entries().map((e) => e.message)).toContain("Reconnected to Cluster with");
    expect(JSON.stringify(useActivityLogStore.getState().entries)).not.toContain("s3cret");
  });

  it("never runs two checks or reconnects of one cluster at once", async () => {
    useSettingsStore.setState({ maxReconnectAttempts: 5 });
    let answerCheck: (v: unknown) => void = () => {};
    let failConnect: (e: unknown) => void = () => {};
    const bridge = fakeBridge({
      kafka_health_check: () => new Promise((resolve) => (answerCheck = resolve)),
      kafka_connect: () => new Promise((_, reject) => (failConnect = reject)),
    });
    connected("a");
    loop.start(1);
    await vi.advanceTimersByTimeAsync(5000);
    expect(bridge.count("kafka_health_check")).toBe(1);
    // Not past the 10 s limit yet: the slow check is still the only one.
    answerCheck({ latencyMs: 1 });
    await vi.advanceTimersByTimeAsync(1000);
    expect(bridge.count("kafka_health_check")).toBe(2);
    // This one times out and starts a reconnect that hangs.
    await vi.advanceTimersByTimeAsync(10000);
    expect(bridge.count("kafka_connect")).toBe(1);
    await vi.advanceTimersByTimeAsync(20000);
    expect(bridge.count("kafka_health_check")).toBe(2);
    expect(bridge.count("kafka_connect")).toBe(1);
    failConnect({ code: "CONNECTION_ERROR", message: "down" });
    await vi.advanceTimersByTimeAsync(1000);
    expect(bridge.count("kafka_health_check")).toBe(3);
  });

  it("leaves a cluster alone when the user disconnected it while its check ran", async () => {
    let reject: (e: unknown) => void = () => {};
    const bridge = fakeBridge({
      kafka_health_check: () => new Promise((_, r) => (reject = r)),
      kafka_connect: () => ({ success: true }),
    });
    connected("a");
    const cycle = loop.cycle();
    useClusterStore.getState().updateClusterConnectionStatus("a", "disconnected");
    reject({ code: "CONNECTION_ERROR", message: "Cluster not connected: a" });
    await cycle;
    expect(stateOf("a").status).toBe("disconnected");
    expect(bridge.count("kafka_connect")).toBe(0);
    expect(entries()).toEqual([]);
  });

  it("starts counting again after a successful check", async () => {
    let healthy = false;
    fakeBridge({
      kafka_health_check: () => (healthy ? { latencyMs: 1 } : Promise.reject(failure)),
      kafka_connect: () => Promise.reject(failure),
    });
    connected("a");
    await loop.cycle();
    await loop.cycle();
    expect(stateOf("a").reconnectAttempt).toBe(2);
    healthy = true;
    await loop.cycle();
    healthy = false;
    await loop.cycle();
    expect(stateOf("a")).toMatchObject({ status: "reconnecting", reconnectAttempt: 1 });
  });
});
