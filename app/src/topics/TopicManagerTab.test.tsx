// @vitest-environment jsdom
import { afterEach, beforeEach, describe, expect, it } from "vitest";
import { act, cleanup, fireEvent, render, screen, waitFor, within } from "@testing-library/react";
import { useClusterStore } from "../stores/clusterStore";
import { cluster, fakeBridge } from "../connection/testBridge";
import { TopicManagerTab } from "./TopicManagerTab";

const topics = {
  topics: [
    { name: "orders", partitionCount: 3, replicationFactor: 1, isInternal: false },
    { name: "__consumer_offsets", partitionCount: 50, replicationFactor: 1, isInternal: true },
    { name: "payments", partitionCount: 1, replicationFactor: 1, isInternal: false },
  ],
};

const configOf = (topic: string) => ({
  configs: [
    { name: "retention.ms", value: topic === "orders" ? "604800000" : "3600000", isDefault: topic !== "orders" },
    { name: "cleanup.policy", value: "delete", isDefault: true },
  ],
});

function setReadOnly(readOnly: boolean) {
  useClusterStore.setState({ clusters: [cluster("c1", { readOnly })] });
}

beforeEach(() => setReadOnly(false));
afterEach(cleanup);

const rowOf = (name: string) => screen.getAllByTestId("manager-row").find((r) => r.dataset.topic === name)!;

describe("TopicManagerTab", () => {
  it("hides internal topics until asked and never offers to delete them", async () => {
    fakeBridge({ kafka_list_topics: () => topics });
    render(<TopicManagerTab clusterId="c1" isConnected />);
    await waitFor(() => expect(screen.getAllByTestId("manager-row")).toHaveLength(2));
    expect(screen.getByTestId("manager-count").textContent).toBe("2 topics");
    fireEvent.click(screen.getByTestId("manager-show-internal"));
    await waitFor(() => expect(screen.getAllByTestId("manager-row")).toHaveLength(3));
    expect(within(rowOf("__consumer_offsets")).queryByTestId("manager-delete")).toBeNull();
    expect(within(rowOf("orders")).getByTestId("manager-delete")).toBeTruthy();
    fireEvent.change(screen.getByTestId("manager-search"), { target: { value: "PAY" } });
    expect(screen.getByTestId("manager-count").textContent).toBe("1 topic");
  });

  it("shows a failed create inside the dialog, which stays open, and logs the broker's text", async () => {
    const bridge = fakeBridge({
      kafka_list_topics: () => topics,
      kafka_create_topic: () => Promise.reject({ code: "TOPIC_ERROR", message: "Failed to create topic: TopicAlreadyExists (Topic 'orders' already exists.)" }),
    });
    render(<TopicManagerTab clusterId="c1" isConnected />);
    fireEvent.click(await screen.findByTestId("create-topic-open"));
    fireEvent.change(screen.getByTestId("create-topic-name"), { target: { value: " orders " } });
    fireEvent.change(screen.getByTestId("create-topic-partitions"), { target: { value: "0" } });
    fireEvent.click(screen.getByTestId("create-topic-submit"));
    await waitFor(() => expect(bridge.calls.map((c) => c.command)).toContain("kafka_create_topic"));
    const dialog = await screen.findByTestId("create-topic-dialog");
    await waitFor(() => expect(within(dialog).getByTestId("create-topic-error").textContent).toContain("TopicAlreadyExists"));
    expect(bridge.argsOf("kafka_create_topic")).toEqual([{ clusterId: "c1", topicName: " orders ", numPartitions: 3, replicationFactor: 1 }]);
  });

  it("a read-only cluster offers no create, no delete and no save bar", async () => {
    setReadOnly(true);
    fakeBridge({ kafka_list_topics: () => topics, kafka_get_topic_config: () => configOf("orders") });
    render(<TopicManagerTab clusterId="c1" isConnected />);
    await waitFor(() => expect(screen.getAllByTestId("manager-row")).toHaveLength(2));
    expect(screen.queryByTestId("create-topic-open")).toBeNull();
    expect(screen.queryByTestId("manager-delete")).toBeNull();
    fireEvent.click(within(rowOf("orders")).getByTestId("manager-configure"));
    await waitFor(() => expect(screen.getAllByTestId("config-input")).toHaveLength(2));
    for (const box of screen.getAllByTestId("config-input")) expect((box as HTMLInputElement).disabled).toBe(true);
    expect(screen.queryByTestId("config-review-button")).toBeNull();
  });

  it("says so when a topic's configuration cannot be read instead of showing an empty editor", async () => {
    fakeBridge({ kafka_list_topics: () => topics, kafka_get_topic_config: () => ({ configs: [] }) });
    render(<TopicManagerTab clusterId="c1" isConnected />);
    await waitFor(() => expect(screen.getAllByTestId("manager-row")).toHaveLength(2));
    fireEvent.click(within(rowOf("orders")).getByTestId("manager-configure"));
    expect(await screen.findByTestId("config-unreadable")).toBeTruthy();
  });

  it("a save still running for a closed topic never lands in the next topic's panel", async () => {
    let finishUpdate: () => void = () => {};
    const bridge = fakeBridge({
      kafka_list_topics: () => topics,
      kafka_get_topic_config: (args) => configOf(String(args.topicName)),
      kafka_update_topic_config: () => new Promise((resolve) => (finishUpdate = () => resolve({ success: true }))),
    });
    render(<TopicManagerTab clusterId="c1" isConnected />);
    await waitFor(() => expect(screen.getAllByTestId("manager-row")).toHaveLength(2));
    fireEvent.click(within(rowOf("orders")).getByTestId("manager-configure"));
    await waitFor(() => expect(screen.getAllByTestId("config-input")).toHaveLength(2));
    fireEvent.change(screen.getByLabelText("retention.ms"), { target: { value: "3600000" } });
    fireEvent.click(screen.getByTestId("config-review-button"));
    fireEvent.click(screen.getByTestId("config-confirm"));
    await waitFor(() => expect(bridge.count("kafka_update_topic_config")).toBe(1));

    fireEvent.click(screen.getByTestId("topic-config-close"));
    fireEvent.click(within(rowOf("payments")).getByTestId("manager-configure"));
    await waitFor(() => expect((screen.getByLabelText("retention.ms") as HTMLInputElement).value).toBe("3600000"));
    await act(async () => finishUpdate());
    await waitFor(() => expect(bridge.count("kafka_get_topic_config")).toBeGreaterThanOrEqual(3));

    expect(screen.getByTestId("topic-config-panel-title").textContent).toBe("Topic Config: payments");
    expect((screen.getByLabelText("retention.ms") as HTMLInputElement).value).toBe("3600000");
    for (const box of screen.getAllByTestId("config-input")) expect((box as HTMLInputElement).disabled).toBe(false);
    expect(screen.queryByTestId("config-progress")).toBeNull();
    expect(bridge.argsOf("kafka_update_topic_config")).toEqual([{ clusterId: "c1", topicName: "orders", configKey: "retention.ms", configValue: "3600000" }]);
  });

  it("a list that cannot be loaded reads Failed to load topics", async () => {
    fakeBridge({ kafka_list_topics: () => Promise.reject({ code: "CONNECTION_ERROR", message: "boom" }) });
    render(<TopicManagerTab clusterId="c1" isConnected />);
    expect((await screen.findByTestId("manager-error")).textContent).toBe("Failed to load topics");
  });
});
