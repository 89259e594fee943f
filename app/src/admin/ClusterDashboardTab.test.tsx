// @vitest-environment jsdom
import { afterEach, beforeEach, describe, expect, it } from "vitest";
import { act, cleanup, fireEvent, render, screen, within } from "@testing-library/react";
import type { BrokerInfo, ClusterInfoResponse, ConfigEntry } from "../bridge/types";
import { fakeBridge, type Handler } from "../connection/testBridge";
import { useClusterStore } from "../stores/clusterStore";
import { forgetSeenBrokers } from "./brokerHealth";
import { ClusterDashboardTab } from "./ClusterDashboardTab";

const broker = (id: number): BrokerInfo => ({ id, host: `node${id}`, port: 9090 + id, rack: null, isController: id === 1 });
const info = (fields: Partial<ClusterInfoResponse> = {}): ClusterInfoResponse => ({
  clusterId: "c1",
  controllerId: 1,
  brokers: [broker(1), broker(2), broker(3)],
  topicCount: 4,
  totalPartitions: 12,
  underReplicatedPartitions: 0,
  ...fields,
});

/** A call the test settles by hand, to order answers as a slow backend would. */
function deferred<T>() {
  let resolve!: (v: T) => void;
  let reject!: (e: unknown) => void;
  const promise = new Promise<T>((res, rej) => {
    resolve = res;
    reject = rej;
  });
  return { promise, resolve, reject };
}

const settle = () => act(async () => {});
const textOf = (testId: string) => screen.getByTestId(testId).textContent;
const click = (el: HTMLElement) => act(async () => fireEvent.click(el));
const rowOf = (id: number) => screen.getAllByTestId("broker-row").find((r) => r.dataset.brokerId === String(id))!;

async function showDashboard(handlers: Record<string, Handler>) {
  const bridge = fakeBridge({ kafka_get_cluster_info: () => info(), ...handlers });
  await act(async () => {
    render(<ClusterDashboardTab clusterId="c1" clusterName="Prod" isConnected />);
  });
  return bridge;
}

describe("ClusterDashboardTab", () => {
  beforeEach(() => {
    forgetSeenBrokers();
    useClusterStore.setState({ connectionStates: { c1: { clusterId: "c1", status: "connected", brokerCount: 3 } } });
  });
  afterEach(cleanup);

  it("shows the answer's tiles and health, and notices a broker that left", async () => {
    let answer = info();
    await showDashboard({ kafka_get_cluster_info: () => answer });
    expect(["Brokers", "Topics", "Partitions", "Under-replicated"].map((t) => textOf(`tile-${t}`))).toEqual([
      "3Brokers",
      "4Topics",
      "12Partitions",
      "0Under-replicated",
    ]);
    expect(textOf("dashboard-cluster-id")).toBe("c1");
    expect(textOf("dashboard-controller")).toBe("Broker 1");
    expect(screen.getByText("Brokers (3)")).toBeTruthy();
    expect(textOf("health-brokers")).toBe("All brokers online");
    expect(textOf("health-replication")).toBe("All partitions replicated");

    answer = info({ brokers: [broker(1), broker(2)], underReplicatedPartitions: 2 });
    await click(screen.getByTestId("dashboard-refresh"));
    expect(screen.getByTestId("tile-Under-replicated").dataset.warn).toBe("true");
    expect([textOf("health-brokers"), screen.getByTestId("health-brokers").dataset.ok]).toEqual(["1 of 3 brokers offline: Broker 3", "false"]);
    expect(textOf("health-replication")).toBe("2 under-replicated");
  });

  it("keeps the last view when a refresh fails, with the error and a retry", async () => {
    let fail = false;
    const bridge = await showDashboard({
      kafka_get_cluster_info: () => (fail ? Promise.reject({ code: "CONNECTION_ERROR", message: "Failed to get metadata: x" }) : info()),
    });
    fail = true;
    await click(screen.getByTestId("dashboard-refresh"));
    expect(within(screen.getByTestId("dashboard-error")).getByText("Failed to load cluster info")).toBeTruthy();
    expect(textOf("tile-Brokers")).toBe("3Brokers");
    fail = false;
    await click(within(screen.getByTestId("dashboard-error")).getByText("Retry"));
    expect(screen.queryByTestId("dashboard-error")).toBeNull();
    expect(bridge.count("kafka_get_cluster_info")).toBe(3);
  });

  it("fails a first load with the fixed text and a retry", async () => {
    await showDashboard({ kafka_get_cluster_info: () => Promise.reject("boom") });
    expect(textOf("view-error-text")).toBe("Failed to load cluster info");
    expect(screen.queryByTestId("dashboard-view")).toBeNull();
  });

  it("fetches each version once: Show Versions skips a row already asked, and Refresh keeps the texts", async () => {
    const pending = deferred<{ brokerId: number; version: string | null }>();
    const bridge = await showDashboard({
      kafka_get_broker_version: ({ brokerId }) =>
        brokerId === 2 ? pending.promise : brokerId === 3 ? Promise.reject({ code: "CONFIG_ERROR", message: "denied" }) : { brokerId, version: null },
    });
    await click(within(rowOf(2)).getByText("Show"));
    // Nothing is stored yet, so the button is still there, waiting.
    expect((screen.getByTestId("show-versions") as HTMLButtonElement).disabled).toBe(true);
    pending.resolve({ brokerId: 2, version: "4.3-IV0" });
    await settle();
    expect(screen.queryByTestId("show-versions")).toBeNull();
    expect(within(rowOf(2)).getByTestId("broker-version-cell").textContent).toBe("4.3-IV0");
    await click(within(rowOf(1)).getByText("Show"));
    expect(within(rowOf(1)).getByTestId("broker-version-cell").textContent).toBe("Unknown");

    await click(screen.getByTestId("dashboard-refresh"));
    expect(within(rowOf(2)).getByTestId("broker-version-cell").textContent).toBe("4.3-IV0");
    expect(bridge.argsOf("kafka_get_broker_version").map((a) => a.brokerId)).toEqual([2, 1]);
  });

  it("Show Versions fills every row in broker order and never asks again for a row fetched meanwhile", async () => {
    const slow = deferred<{ brokerId: number; version: string | null }>();
    const bridge = await showDashboard({
      kafka_get_broker_version: ({ brokerId }) =>
        brokerId === 1 ? slow.promise : brokerId === 3 ? Promise.reject({ code: "CONFIG_ERROR", message: "denied" }) : { brokerId, version: "4.3-IV0" },
    });
    await click(screen.getByTestId("show-versions"));
    await click(within(rowOf(3)).getByText("Show"));
    slow.resolve({ brokerId: 1, version: "4.3-IV0" });
    await settle();
    expect(bridge.argsOf("kafka_get_broker_version").map((a) => a.brokerId)).toEqual([1, 3, 2]);
    expect(screen.getAllByTestId("broker-version-cell").map((c) => c.textContent)).toEqual(["4.3-IV0", "4.3-IV0", "Error: denied"]);
  });
});

const entry = (name: string, value: string, isDefault = true): ConfigEntry => ({ name, value, isDefault });
const brokerConfig = [
  entry("log.retention.hours", "168"),
  entry("log.segment.bytes", "1073741824", false),
  entry("listeners", "PLAINTEXT://127.0.0.1:9092", false),
  entry("unknown.setting", ""),
];

describe("broker configuration viewer", () => {
  beforeEach(forgetSeenBrokers);
  afterEach(cleanup);

  const openConfig = (id: number) => click(within(rowOf(id)).getByTestId("show-broker-config"));
  const viewer = () => screen.getByTestId("broker-config-viewer");
  const closeViewer = () => click(screen.getByTestId("config-close"));

  it("drops a late answer or failure for a broker that is no longer shown", async () => {
    const calls = new Map<number, ReturnType<typeof deferred<{ configs: ConfigEntry[] }>>[]>();
    await showDashboard({
      kafka_get_broker_config: ({ brokerId }) => {
        const d = deferred<{ configs: ConfigEntry[] }>();
        calls.set(brokerId as number, [...(calls.get(brokerId as number) ?? []), d]);
        return d.promise;
      },
    });
    await openConfig(1);
    await closeViewer();
    await openConfig(2);
    expect(within(viewer()).getByText("Broker 2 Configuration")).toBeTruthy();
    calls.get(1)![0].resolve({ configs: [entry("broker.id", "1")] });
    await settle();
    expect(within(viewer()).getByText("Loading broker configuration...")).toBeTruthy();
    calls.get(2)![0].resolve({ configs: [entry("broker.id", "2")] });
    await settle();
    expect(screen.getAllByTestId("config-row").map((r) => r.textContent)).toEqual(["broker.id2"]);

    // Reopening one broker: only the newest request counts.
    await closeViewer();
    await openConfig(2);
    await closeViewer();
    await openConfig(2);
    calls.get(2)![1].reject({ code: "CONFIG_ERROR", message: "late" });
    await settle();
    expect(screen.queryByTestId("config-error")).toBeNull();
    calls.get(2)![2].resolve({ configs: [entry("broker.id", "2"), entry("num.io.threads", "8")] });
    await settle();
    expect(screen.getAllByTestId("config-row")).toHaveLength(2);
  });

  it("says that no settings could be read when the answer is empty, and gives the hint for authorization failures", async () => {
    let answer: () => unknown = () => ({ configs: [] });
    await showDashboard({ kafka_get_broker_config: () => answer() });
    await openConfig(3);
    expect(textOf("config-empty")).toBe(
      "No settings could be read from broker 3.Broker config requires DESCRIBE_CONFIGS permission on the CLUSTER resource.",
    );
    expect(textOf("config-counts")).toBe("0 configs total, 0 custom");

    answer = () => Promise.reject({ code: "CONFIG_ERROR", message: "Failed to get broker config: ClusterAuthorizationFailed (Cluster AUTHORIZATION failed)" });
    await closeViewer();
    await openConfig(3);
    expect(textOf("config-error")).toMatch(/AUTHORIZATION failed\)Broker config requires DESCRIBE_CONFIGS/);
    expect(screen.queryByTestId("config-empty")).toBeNull();
  });

  it("groups, filters by search and custom-only, and collapses groups", async () => {
    await showDashboard({ kafka_get_broker_config: () => ({ configs: brokerConfig }) });
    await openConfig(2);
    const groups = () => screen.queryAllByTestId("config-group").map((g) => g.querySelector("button")!.textContent);
    expect(groups()).toEqual(["Network & Threads (1)", "Log & Storage (2)", "Other (1)"]);
    expect(textOf("config-counts")).toBe("4 configs total, 2 custom");
    expect(screen.getByTestId("config-custom-only").textContent).toBe("Custom only (2)");
    const row = (name: string) => screen.getAllByTestId("config-row").find((r) => r.dataset.name === name)!;
    expect(row("unknown.setting").querySelector("code")!.textContent).toBe("-");
    expect(within(row("log.segment.bytes")).getByTestId("config-humanised").textContent).toBe("1 GB");
    expect(within(row("log.retention.hours")).queryByTestId("config-humanised")).toBeNull();

    fireEvent.change(screen.getByTestId("config-search"), { target: { value: "PLAINTEXT" } });
    expect(groups()).toEqual(["Network & Threads (1)"]);
    fireEvent.change(screen.getByTestId("config-search"), { target: { value: "LOG" } });
    await click(screen.getByTestId("config-custom-only"));
    expect(screen.getAllByTestId("config-row").map((r) => r.dataset.name)).toEqual(["log.segment.bytes"]);
    fireEvent.change(screen.getByTestId("config-search"), { target: { value: "168" } });
    expect(screen.getByText("No configs match the filter")).toBeTruthy();

    await click(screen.getByTestId("config-custom-only"));
    await click(screen.getByText("Log & Storage (1)"));
    expect(screen.queryAllByTestId("config-row")).toEqual([]);
    expect(textOf("config-counts")).toBe("4 configs total, 2 custom");
  });
});
