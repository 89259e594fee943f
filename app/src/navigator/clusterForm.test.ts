import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import { useClusterStore } from "../stores/clusterStore";
import { useActivityLogStore } from "../activityLog/store";
import { cluster, fakeBridge } from "../connection/testBridge";
import { authConfigOf, clusterColors, formFromCluster, saveCluster, splitServers, testConnection, type ClusterForm } from "./clusterForm";

const entries = () => useActivityLogStore.getState().entries.map(({ level, message, details, category }) => ({ level, message, details, category }));
const form = (fields: Partial<ClusterForm>): ClusterForm => ({ ...formFromCluster(null), name: "Prod", servers: "h1:9092", ...fields });
const saslCluster = cluster("c1", {
  name: "Prod",
  bootstrapServers: ["h1:9092", "h2:9092"],
  authMethod: "SASL_SCRAM_512",
  authConfig: { type: "Sasl", username: "alice" },
  hasStoredCredential: true,
});

describe("cluster form", () => {
  beforeEach(() => {
    useClusterStore.setState({ clusters: [saslCluster], connectionStates: {} });
    useActivityLogStore.getState().clearEntries();
  });
  afterEach(() => {
    vi.unstubAllGlobals();
    vi.restoreAllMocks();
  });

  it("sends only the trimmed, non-empty servers", () => {
    expect(splitServers("  a:1 , ,b:2,, c:3  ")).toEqual(["a:1", "b:2", "c:3"]);
    expect(splitServers(" , ")).toEqual([]);
  });

  it("fills the form from an edited cluster, and starts empty to add one", () => {
    expect(formFromCluster(saslCluster)).toMatchObject({
      name: "Prod",
      servers: "h1:9092, h2:9092",
      choice: "sasl_scram_512",
      username: "alice",
      password: "",
      savePassword: false,
      color: clusterColors[0],
      readOnly: false,
      hasStoredPassword: true,
      passwordChanged: false,
    });
    expect(formFromCluster(cluster("x", { color: "#123456", readOnly: true }))).toMatchObject({ color: "#123456", readOnly: true, choice: "none" });
    expect(formFromCluster(cluster("x", { authMethod: "BOGUS" as never })).choice).toBe("none");
    expect(formFromCluster(null)).toMatchObject({ name: "", servers: "", choice: "none", color: "#3B82F6", hasStoredPassword: false });
  });

  it.each([
    ["none", {}, { type: "None" }],
    ["sasl_plain", { username: "bob" }, { type: "Sasl", username: "bob" }],
    ["ssl", { caPath: "/ca.pem" }, { type: "Ssl", caPath: "/ca.pem" }],
    ["ssl", { caPath: "/ca", certPath: "/c", keyPath: "/k" }, { type: "Ssl", caPath: "/ca", certPath: "/c", keyPath: "/k" }],
  ] as const)("builds the %s auth config", (choice, fields, config) => {
    expect(authConfigOf(form({ choice, ...fields }))).toEqual(config);
  });

  it("tests with the typed password, or none for a SASL choice without a stored one", async () => {
    const bridge = fakeBridge({ kafka_test_connection: () => ({ success: true, brokerCount: 3, latencyMs: 12 }) });
    const sasl = { choice: "sasl_plain" as const, username: "u", servers: " a:1, b:2 " };
    expect(await testConnection(form(sasl), null)).toEqual({ success: true, message: "Connected! 3 broker(s), 12ms latency" });
    await testConnection(form({ ...sasl, password: "typed" }), null);
    expect(bridge.argsOf("kafka_test_connection")).toEqual([
      { bootstrapServers: ["a:1", "b:2"], authMethod: "SASL_PLAIN", authConfig: { type: "Sasl", username: "u" } },
      { bootstrapServers: ["a:1", "b:2"], authMethod: "SASL_PLAIN", authConfig: { type: "Sasl", username: "u" }, password: "typed" },
    ]);
    expect(bridge.count("get_credential")).toBe(0);
    expect(entries().slice(0, 2)).toEqual([
      { level: "info", message: "Testing connection to a:1, b:2", details: undefined, category: "connection" },
      { level: "info", message: "Connection test successful: 3 broker(s)", details: undefined, category: "connection" },
    ]);
  });

  it("tests an edited cluster with its stored password, and says so when it is gone", async () => {
    const bridge = fakeBridge({
      get_credential: () => ({ secret: "kept" }),
      kafka_test_connection: () => ({ success: true, brokerCount: 1, latencyMs: 1 }),
    });
    await testConnection(formFromCluster(saslCluster), saslCluster);
    expect(bridge.argsOf("get_credential")).toEqual([{ serviceKey: "kafka:sasl:c1" }]);
    expect(bridge.argsOf("kafka_test_connection")[0].password).toBe("kept");

    bridge.handlers.get_credential = () => Promise.reject({ code: "NOT_FOUND", message: "No credential stored for kafka:sasl:c1" });
    useActivityLogStore.getState().clearEntries();
    expect(await testConnection(formFromCluster(saslCluster), saslCluster)).toEqual({
      success: false,
      message: "Stored password not found. Please enter a new password.",
    });
    expect(entries().at(-1)).toMatchObject({ level: "warning", message: "Connection test failed: stored password not found" });
    expect(bridge.count("kafka_test_connection")).toBe(1);

    bridge.handlers.get_credential = () => Promise.reject({ code: "CREDENTIAL_STORE_ERROR", message: "The desktop's secret service is not available: x" });
    expect(await testConnection(formFromCluster(saslCluster), saslCluster)).toEqual({
      success: false,
      message: "The desktop's secret service is not available: x",
    });
    expect(entries().at(-1)).toMatchObject({ level: "error", message: "Connection test error: The desktop's secret service is not available: x" });
  });

  it.each([
    ["an unsuccessful answer", () => ({ success: false, error: "nope" }), "nope", "warning", "Connection test failed: nope"],
    ["an answer without error", () => ({ success: false }), "Connection failed", "warning", "Connection test failed: Connection failed"],
    ["a failure object", () => Promise.reject({ code: "CONNECTION_ERROR", message: "Failed to fetch metadata: x" }), "Failed to fetch metadata: x", "error", "Connection test error: Failed to fetch metadata: x"],
    ["an odd value", () => Promise.reject(42), "Unknown error", "error", "Connection test error: Unknown error"],
  ])("shows a test ending in %s", async (_, answer, shown, level, message) => {
    fakeBridge({ kafka_test_connection: answer });
    expect(await testConnection(form({}), null)).toEqual({ success: false, message: shown });
    expect(entries().at(-1)).toMatchObject({ level, message });
  });

  it("saves what the form holds, with an empty colour for \"No color\"", async () => {
    const bridge = fakeBridge({ kafka_save_cluster: () => ({ success: true, clusterId: "new-id" }) });
    const saved = await saveCluster(form({ name: "  Prod  ", servers: "a:1, ,b:2", color: "", readOnly: true }), null);
    expect(saved).toEqual({ saved: true });
    expect(bridge.argsOf("kafka_save_cluster")).toEqual([
      { name: "Prod", bootstrapServers: ["a:1", "b:2"], authMethod: "NONE", authConfig: { type: "None" }, color: "", readOnly: true },
    ]);
    expect(entries().map((e) => e.message)).toEqual(['Saving cluster "Prod"', 'Cluster "Prod" saved successfully']);

    await saveCluster(formFromCluster(saslCluster), saslCluster);
    expect(bridge.argsOf("kafka_save_cluster")[1]).toMatchObject({ id: "c1", color: "#3B82F6" });
    expect(entries().slice(2).map((e) => e.message)).toEqual(['Updating cluster "Prod"', 'Cluster "Prod" updated successfully']);
  });

  it("refuses an empty name or servers text without a call", async () => {
    const bridge = fakeBridge({});
    expect(await saveCluster(form({ name: "  " }), null)).toEqual({ saved: false, error: "Name and bootstrap servers are required" });
    expect(await saveCluster(form({ servers: " " }), null)).toEqual({ saved: false, error: "Name and bootstrap servers are required" });
    expect(bridge.calls).toEqual([]);
  });

  it.each([
    ["a failure object", { code: "CONFIG_ERROR", message: "disk full" }, "disk full"],
    ["an odd value", { nothing: true }, "Failed to save cluster"],
  ])("keeps the dialog open with the text of %s", async (_, rejection, text) => {
    fakeBridge({ kafka_save_cluster: () => Promise.reject(rejection) });
    expect(await saveCluster(form({}), null)).toEqual({ saved: false, error: text });
    expect(entries().at(-1)).toMatchObject({ level: "error", message: `Failed to save cluster: ${text}` });
  });

  it("stores a typed password when asked, under the saved id, and flags the page record", async () => {
    useClusterStore.setState({ clusters: [cluster("new-id")] });
    const bridge = fakeBridge({
      kafka_save_cluster: () => ({ success: true, clusterId: "new-id" }),
      store_credential: () => null,
    });
    const sasl = { choice: "sasl_scram_256" as const, username: "bob", servers: "h9:1, h10:2" };
    await saveCluster(form({ ...sasl, savePassword: true }), null);
    await saveCluster(form({ ...sasl, password: "pw" }), null);
    expect(bridge.count("store_credential")).toBe(0);

    await saveCluster(form({ ...sasl, password: "pw", savePassword: true }), null);
    expect(bridge.argsOf("store_credential")).toEqual([{ serviceKey: "kafka:sasl:new-id", account: "bob@h9:1", secret: "pw" }]);
    expect(useClusterStore.getState().clusters[0].hasStoredCredential).toBe(true);
    expect(entries().map((e) => e.message)).toContain("Password stored securely");
    expect(JSON.stringify(useActivityLogStore.getState().entries)).not.toContain('"pw"');
  });

  it("counts the save as done when the password cannot be stored", async () => {
    vi.spyOn(console, "error").mockImplementation(() => {});
    fakeBridge({
      kafka_save_cluster: () => ({ success: true, clusterId: "c1" }),
      store_credential: () => Promise.reject({ code: "CREDENTIAL_STORE_ERROR", message: "no service" }),
    });
    useClusterStore.getState().updateCluster("c1", { hasStoredCredential: false });
    const result = await saveCluster(form({ choice: "sasl_plain", username: "u", password: "pw", savePassword: true }), saslCluster);
    expect(result).toEqual({ saved: true });
    expect(entries().map((e) => [e.level, e.message])).toEqual([
      ["info", 'Updating cluster "Prod"'],
      ["warning", "Failed to store password in secure storage"],
      ["info", 'Cluster "Prod" updated successfully'],
    ]);
    expect(useClusterStore.getState().clusters[0].hasStoredCredential).toBe(false);
  });
});
