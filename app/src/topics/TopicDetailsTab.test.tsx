// @vitest-environment jsdom
import { afterEach, beforeEach, describe, expect, it } from "vitest";
import { cleanup, fireEvent, render, screen, waitFor } from "@testing-library/react";
import { useClusterStore } from "../stores/clusterStore";
import { useActivityLogStore } from "../activityLog/store";
import { cluster, fakeBridge } from "../connection/testBridge";
import { installMemoryStorage } from "../query/memoryStorage";
import { useQueryFileStore } from "../query/queryFileStore";
import { parseDsl } from "../query/parser";
import { useTabStore } from "../stores/tabStore";
import { TopicDetailsTab } from "./TopicDetailsTab";

const details = { name: "orders", partitionCount: 3, replicationFactor: 1, isInternal: false, config: {}, partitions: [] };
const configs = {
  configs: [
    { name: "cleanup.policy", value: "delete", isDefault: true },
    { name: "retention.ms", value: "604800000", isDefault: true },
    { name: "segment.ms", value: "604800000", isDefault: true },
    { name: "message.downconversion.enable", value: "true", isDefault: true },
  ],
};

function setReadOnly(readOnly: boolean) {
  useClusterStore.setState({ clusters: [cluster("c1", { readOnly })] });
}

beforeEach(() => {
  installMemoryStorage();
  setReadOnly(false);
  useActivityLogStore.getState().clearEntries();
});
afterEach(cleanup);

const box = (name: string) => screen.getByLabelText(name) as HTMLInputElement;

describe("TopicDetailsTab", () => {
  it("publishes header values as typed and keeps big numbers when formatting JSON", async () => {
    const bridge = fakeBridge({
      kafka_get_topic_details: () => details,
      kafka_publish_message: () => ({ success: true, partition: 1, offset: 0 }),
    });
    render(<TopicDetailsTab clusterId="c1" topicName="orders" isConnected />);
    expect((await screen.findByTestId("topic-partitions")).textContent).toBe("3 partitions");
    fireEvent.change(screen.getByTestId("publish-key"), { target: { value: "k1" } });
    fireEvent.change(screen.getByTestId("publish-value"), { target: { value: '{"id":9007199254740993}' } });
    fireEvent.click(screen.getByTestId("publish-format-json"));
    expect((screen.getByTestId("publish-value") as HTMLTextAreaElement).value).toBe('{\n  "id": 9007199254740993\n}');
    fireEvent.click(screen.getByTestId("publish-add-header"));
    fireEvent.change(screen.getByTestId("publish-header-key"), { target: { value: "trace" } });
    fireEvent.change(screen.getByTestId("publish-header-value"), { target: { value: "abc" } });
    fireEvent.change(screen.getByTestId("publish-partition"), { target: { value: "1" } });
    fireEvent.click(screen.getByTestId("publish-submit"));
    expect((await screen.findByTestId("publish-success")).textContent).toBe("Message published to partition 1, offset 0");
    expect(bridge.argsOf("kafka_publish_message")).toEqual([
      {
        clusterId: "c1",
        request: { topicName: "orders", key: "k1", value: '{\n  "id": 9007199254740993\n}', partition: 1, headers: [{ key: "trace", value: "abc" }] },
      },
    ]);
    expect((screen.getByTestId("publish-key") as HTMLInputElement).value).toBe("");
  });

  it("saves changes one by one, keeps the failed edit, and reloads", async () => {
    const bridge = fakeBridge({
      kafka_get_topic_details: () => details,
      kafka_get_topic_config: () => configs,
      kafka_update_topic_config: (args) =>
        args.configKey === "segment.ms" ? Promise.reject({ code: "CONFIG_ERROR", message: "Failed to update config: InvalidConfig" }) : { success: true },
    });
    render(<TopicDetailsTab clusterId="c1" topicName="orders" isConnected />);
    fireEvent.click(await screen.findByTestId("tab-config"));
    await waitFor(() => expect(screen.getAllByTestId("config-input")).toHaveLength(4));
    expect(screen.getAllByTestId("config-group").map((g) => g.dataset.group)).toEqual(["retention", "segment", "other"]);

    fireEvent.change(box("retention.ms"), { target: { value: "3600000" } });
    fireEvent.change(box("segment.ms"), { target: { value: "-5" } });
    fireEvent.change(box("cleanup.policy"), { target: { value: "compact" } });
    fireEvent.click(screen.getByTestId("config-review-button"));
    expect(screen.getByTestId("config-review").textContent).toContain("retention.ms: 604800000 (7d) → 3600000 (1h)");
    fireEvent.click(screen.getByTestId("config-confirm"));

    await waitFor(() => expect(screen.getByTestId("config-failures").textContent).toContain("segment.ms: Failed to update config: InvalidConfig"));
    expect(bridge.argsOf("kafka_update_topic_config").map((a) => a.configKey)).toEqual(["retention.ms", "segment.ms", "cleanup.policy"]);
    await waitFor(() => expect(bridge.count("kafka_get_topic_config")).toBe(2));
    expect(box("segment.ms").value).toBe("-5");
    expect(screen.getByTestId("config-review-button").textContent).toBe("Review (1)");
    const errors = useActivityLogStore.getState().entries.filter((e) => e.level === "error");
    expect(errors.map((e) => e.message)).toEqual(["Failed to update config: Failed to update config: InvalidConfig"]);
  });

  it("a read-only cluster gets no Publish tab, disabled boxes and no save bar", async () => {
    setReadOnly(true);
    fakeBridge({ kafka_get_topic_details: () => details, kafka_get_topic_config: () => configs });
    render(<TopicDetailsTab clusterId="c1" topicName="orders" isConnected />);
    await waitFor(() => expect(screen.getAllByTestId("config-input")).toHaveLength(4));
    expect(screen.queryByTestId("tab-publish")).toBeNull();
    expect(screen.getAllByTestId("config-input").every((b) => (b as HTMLInputElement).disabled)).toBe(true);
    expect(screen.queryByTestId("config-save-bar")).toBeNull();
  });

  it("opens a new query file over the topic that the query language accepts", async () => {
    fakeBridge({ kafka_get_topic_details: () => details });
    render(<TopicDetailsTab clusterId="c1" topicName="orders" isConnected />);
    fireEvent.click(await screen.findByTestId("open-in-query-editor"));
    const [file] = useQueryFileStore.getState().files.get("c1") ?? [];
    expect(file.name).toBe("query-1");
    const parsed = parseDsl(file.content);
    expect(parsed.errors).toEqual([]);
    expect(parsed.statements.map((st) => st.topicName)).toEqual(["orders"]);
    expect(useTabStore.getState().tabs.at(-1)).toMatchObject({ type: "queryEditor", title: "query-1", metadata: { fileId: file.id } });
  });

  it("says so when the configuration cannot be read", async () => {
    fakeBridge({ kafka_get_topic_details: () => details, kafka_get_topic_config: () => ({ configs: [] }) });
    render(<TopicDetailsTab clusterId="c1" topicName="orders" isConnected />);
    fireEvent.click(await screen.findByTestId("tab-config"));
    expect(await screen.findByTestId("config-unreadable")).toBeTruthy();
  });
});
