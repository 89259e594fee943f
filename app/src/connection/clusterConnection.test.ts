import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import { useClusterStore } from "../stores/clusterStore";
import { useTabStore } from "../stores/tabStore";
import { useActivityLogStore } from "../activityLog/store";
import { useAlertStore } from "../query/alertStore";
import { useQueryFileStore } from "../query/queryFileStore";
import {
  cancelConnect,
  connectCluster,
  disconnectCluster,
  disconnectConfirmation,
  removeCluster,
  removeConfirmation,
  type NavigatorHooks,
} from "./clusterConnection";
import { restoreStoredCredentialFlags } from "./storedCredentials";
import { cluster, fakeBridge } from "./testBridge";

const entries = () => useActivityLogStore.getState().entries.map(({ level, message, details, category }) => ({ level, message, details, category }));
const stateOf = (id: string) => useClusterStore.getState().connectionStates[id];
const sasl = { authMethod: "SASL_PLAIN" as const, authConfig: { type: "Sasl" as const, username: "alice" } };

function hooks(): NavigatorHooks & { calls: string[] } {
  const calls: string[] = [];
  return {
    calls,
    setExpanded: (id, e) => void calls.push(`expand ${id} ${e}`),
    clearClusterData: (id) => void calls.push(`clear ${id}`),
    loadClusterCategories: async (id) => void calls.push(`categories ${id}`),
  };
}

describe("connection lifecycle", () => {
  beforeEach(() => {
    useClusterStore.setState({ clusters: [cluster("a", { name: "Prod" }), cluster("s", { name: "Secure", ...sasl })], connectionStates: {} });
    useTabStore.setState({ tabs: [], activeTabId: null, activeInstanceId: null });
    useActivityLogStore.getState().clearEntries();
    vi.spyOn(console, "error").mockImplementation(() => {});
  });
  afterEach(() => {
    vi.unstubAllGlobals();
    vi.restoreAllMocks();
  });

  it("connects, records the answer, loads the cluster's page data and its categories", async () => {
    const bridge = fakeBridge({ kafka_connect: () => ({ success: true, clusterId: "a", brokerCount: 3, controllerId: 2 }) });
    const loadAlerts = vi.spyOn(useAlertStore.getState(), "loadAlerts");
    const loadFiles = vi.spyOn(useQueryFileStore.getState(), "loadFiles");
    const h = hooks();
    const done = connectCluster("a", h);
    expect(stateOf("a").status).toBe("connecting");
    await done;
    expect(bridge.argsOf("kafka_connect")).toEqual([{ clusterId: "a" }]);
    expect(stateOf("a")).toMatchObject({ status: "connected", brokerCount: 3, controllerId: 2 });
    expect(stateOf("a").connectedAt).toMatch(/^\d{4}-/);
    expect(entries()).toEqual([
      { level: "info", message: 'Connected to cluster "Prod"', details: "3 broker(s), controller: 2", category: "connection" },
    ]);
    expect(h.calls).toEqual(["expand cluster:a true", "categories a"]);
    expect(loadAlerts).toHaveBeenCalledWith("a");
    expect(loadFiles).toHaveBeenCalledWith("a");
  });

  it.each([
    ["an unsuccessful answer", () => ({ success: false, error: "bad" }), "bad"],
    ["a failure object", () => Promise.reject({ code: "CONNECTION_ERROR", message: "Failed to fetch metadata: x" }), "Failed to fetch metadata: x"],
    ["a shell refusal text", () => Promise.reject("missing field clusterId"), "missing field clusterId"],
  ])("ends a connect with %s as an error and one entry", async (_, answer, text) => {
    fakeBridge({ kafka_connect: answer });
    const h = hooks();
    await connectCluster("a", h);
    expect(stateOf("a")).toMatchObject({ status: "error", error: text });
    expect(entries()).toEqual([{ level: "error", message: 'Failed to connect to cluster "Prod"', details: text, category: "connection" }]);
    expect(h.calls).toEqual([]);
  });

  it("sends the stored password of a SASL cluster, and none when the page knows of none", async () => {
    const bridge = fakeBridge({
      get_credential: () => ({ secret: "pw" }),
      kafka_connect: () => ({ success: true, brokerCount: 1, controllerId: 1 }),
    });
    await connectCluster("s", hooks());
    useClusterStore.getState().updateCluster("s", { hasStoredCredential: true });
    await connectCluster("s", hooks());
    expect(bridge.argsOf("kafka_connect")).toEqual([{ clusterId: "s" }, { clusterId: "s", password: "pw" }]);
    expect(bridge.argsOf("get_credential")).toEqual([{ serviceKey: "kafka:sasl:s" }]);
  });

  it("a stored password that cannot be read ends the connect as an error", async () => {
    useClusterStore.getState().updateCluster("s", { hasStoredCredential: true });
    const bridge = fakeBridge({ get_credential: () => Promise.reject({ code: "NOT_FOUND", message: "No credential stored for kafka:sasl:s" }) });
    await connectCluster("s", hooks());
    expect(bridge.count("kafka_connect")).toBe(0);
    expect(stateOf("s")).toMatchObject({ status: "error", error: "No credential stored for kafka:sasl:s" });
  });

  it("does nothing for a cluster missing from the list", async () => {
    const bridge = fakeBridge({});
    await connectCluster("nope", hooks());
    expect(bridge.calls).toEqual([]);
    expect(stateOf("nope")).toBeUndefined();
  });

  it("asks before a disconnect only when tabs would close, worded by their consumers", () => {
    const tabs = useTabStore.getState();
    expect(disconnectConfirmation("a", async () => {})).toBeNull();
    tabs.openDashboard("a", "Prod");
    tabs.openManage("a", "Prod");
    tabs.openDashboard("s", "Secure");
    expect(disconnectConfirmation("a", async () => {})).toMatchObject({
      title: "Disconnect from Cluster",
      message: "This cluster has 2 open tab(s). Disconnecting will close them. Continue?",
      confirmLabel: "Disconnect",
      danger: true,
    });
    tabs.setHasActiveConsumer(useTabStore.getState().tabs[1].id, true);
    expect(disconnectConfirmation("a", async () => {})?.message).toBe(
      "This cluster has 2 open tab(s) with active consumers. Disconnecting will close them. Continue?",
    );
  });

  it("disconnects: closes the cluster's tabs, marks it disconnected and clears its tree, even when the call fails", async () => {
    useTabStore.getState().openDashboard("a", "Prod");
    useTabStore.getState().openDashboard("s", "Secure");
    useClusterStore.getState().setConnectionState("a", { clusterId: "a", status: "connected", brokerCount: 1 });
    fakeBridge({ kafka_disconnect: () => ({ success: true }) });
    const h = hooks();
    await disconnectCluster("a", h);
    expect(useTabStore.getState().tabs.map((t) => t.clusterId)).toEqual(["s"]);
    expect(stateOf("a").status).toBe("disconnected");
    expect(h.calls).toEqual(["clear a"]);

    fakeBridge({ kafka_disconnect: () => Promise.reject({ code: "CONNECTION_ERROR", message: "Cluster not connected: zz" }) });
    await disconnectCluster("zz", h);
    expect(entries()).toEqual([
      { level: "info", message: 'Disconnected from cluster "Prod"', details: undefined, category: "connection" },
      { level: "error", message: 'Error disconnecting from cluster "zz"', details: "Cluster not connected: zz", category: "connection" },
    ]);
    expect(stateOf("zz").status).toBe("disconnected");
    expect(h.calls).toEqual(["clear a", "clear zz"]);
  });

  it("a cancelled connect shows disconnected until the late answer arrives", async () => {
    let answer: (v: unknown) => void = () => {};
    fakeBridge({ kafka_connect: () => new Promise((r) => (answer = r)) });
    const done = connectCluster("a", hooks());
    cancelConnect("a");
    expect(stateOf("a").status).toBe("disconnected");
    expect(entries().at(-1)).toMatchObject({ level: "warning", message: 'Connection to cluster "Prod" cancelled' });
    answer({ success: true, brokerCount: 1, controllerId: 1 });
    await done;
    expect(stateOf("a").status).toBe("connected");
  });

  it("words the removal question by the open tabs", () => {
    expect(removeConfirmation("a", "Prod", async () => {})).toMatchObject({
      title: "Remove Cluster",
      message: 'Remove cluster "Prod"?',
      confirmLabel: "Remove",
      danger: true,
    });
    useTabStore.getState().openDashboard("a", "Prod");
    expect(removeConfirmation("a", "Prod", async () => {}).message).toBe('Cluster "Prod" has 1 open tab(s). Remove anyway?');
  });

  it("removes a cluster from the page even when its deletion fails", async () => {
    useTabStore.getState().openDashboard("a", "Prod");
    const bridge = fakeBridge({
      kafka_disconnect: () => Promise.reject({ code: "CONNECTION_ERROR", message: "gone" }),
      kafka_delete_cluster: () => Promise.reject({ code: "CONFIG_ERROR", message: "Failed to write settings" }),
    });
    const h = hooks();
    await removeCluster("a", "Prod", true, h);
    expect(bridge.calls.map((c) => c.command)).toEqual(["kafka_disconnect", "kafka_delete_cluster"]);
    expect(useTabStore.getState().tabs).toEqual([]);
    expect(useClusterStore.getState().clusters.map((c) => c.id)).toEqual(["s"]);
    expect(entries()).toEqual([{ level: "error", message: "Failed to remove cluster: Failed to write settings", details: undefined, category: "connection" }]);
    expect(h.calls).toEqual(["clear a"]);

    await removeCluster("s", "Secure", false, h);
    expect(bridge.count("kafka_disconnect")).toBe(1);
  });
});

describe("stored password flags after a reload", () => {
  afterEach(() => {
    vi.unstubAllGlobals();
    vi.restoreAllMocks();
  });

  const locked = { code: "AUTH_ERROR", message: "the stored password could not be read: the keyring is locked" };

  it("marks the SASL clusters whose password the store holds, or cannot read, without unlocking and keeping no secret", async () => {
    useClusterStore.setState({
      clusters: [
        cluster("plain"),
        cluster("found", sasl),
        cluster("missing", sasl),
        cluster("locked", sasl),
        cluster("broken", sasl),
        cluster("ssl", { authMethod: "SSL", authConfig: { type: "Ssl" } }),
      ],
      connectionStates: {},
    });
    const warn = vi.spyOn(console, "warn").mockImplementation(() => {});
    const answers: Record<string, () => unknown> = {
      "kafka:sasl:found": () => ({ secret: "top-secret" }),
      "kafka:sasl:missing": () => Promise.reject({ code: "NOT_FOUND", message: "No credential stored" }),
      "kafka:sasl:locked": () => Promise.reject(locked),
    };
    const bridge = fakeBridge({
      get_credential: ({ serviceKey }) =>
        answers[String(serviceKey)]?.() ??
        Promise.reject({ code: "CREDENTIAL_STORE_ERROR", message: "The desktop's secret service is not available: x" }),
    });
    await restoreStoredCredentialFlags();
    // Asking is no reason to put an unlock prompt in front of the user at start.
    expect(bridge.argsOf("get_credential").sort((a, b) => String(a.serviceKey).localeCompare(String(b.serviceKey)))).toEqual(
      ["broken", "found", "locked", "missing"].map((id) => ({ serviceKey: `kafka:sasl:${id}`, unlock: false })),
    );
    const flags = Object.fromEntries(
      useClusterStore.getState().clusters.map((c) => [c.id, [c.hasStoredCredential, c.storedCredentialError]]),
    );
    expect(flags).toEqual({
      plain: [undefined, undefined],
      found: [true, undefined],
      missing: [undefined, undefined],
      locked: [true, locked.message],
      broken: [true, "The desktop's secret service is not available: x"],
      ssl: [undefined, undefined],
    });
    expect(JSON.stringify(useClusterStore.getState())).not.toContain("top-secret");
    expect(warn).toHaveBeenCalledTimes(2);
    expect(JSON.stringify(warn.mock.calls)).not.toContain("top-secret");
  });

  it("a password in a locked keyring is read on connect: an unlock connects with it, a refusal fails with the reason", async () => {
    useClusterStore.setState({ clusters: [cluster("s", { name: "Secure", ...sasl })], connectionStates: {} });
    useActivityLogStore.getState().clearEntries();
    vi.spyOn(console, "warn").mockImplementation(() => {});
    let unlocked = false;
    const bridge = fakeBridge({
      get_credential: ({ unlock }) => (unlock === false || !unlocked ? Promise.reject(locked) : { secret: "behind-the-lock" }),
      kafka_connect: () => ({ success: true, clusterId: "s", brokerCount: 1, controllerId: 1 }),
    });
    await restoreStoredCredentialFlags();

    await connectCluster("s", hooks());
    expect(bridge.argsOf("get_credential").at(-1)).toEqual({ serviceKey: "kafka:sasl:s" });
    expect(bridge.count("kafka_connect")).toBe(0);
    expect(stateOf("s")).toMatchObject({ status: "error", error: locked.message });
    expect(entries()).toEqual([{ level: "error", message: 'Failed to connect to cluster "Secure"', details: locked.message, category: "connection" }]);
    expect(useClusterStore.getState().clusters[0].storedCredentialError).toBe(locked.message);

    unlocked = true;
    await connectCluster("s", hooks());
    expect(bridge.argsOf("kafka_connect")).toEqual([{ clusterId: "s", password: "behind-the-lock" }]);
    expect(stateOf("s").status).toBe("connected");
    expect(useClusterStore.getState().clusters[0].storedCredentialError).toBeUndefined();
    expect(JSON.stringify([useActivityLogStore.getState(), useClusterStore.getState()])).not.toContain("behind-the-lock");
  });
});
