import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import {
  kafkaConnect,
  kafkaCreateTopic,
  kafkaDeleteCluster,
  kafkaListClusters,
  kafkaPublishMessage,
  kafkaSaveCluster,
  kafkaStartConsuming,
  kafkaUpdateTopicConfig,
  kafkaWriteFile,
} from "./commands";
import { rejectionText } from "./rejection";

describe("bridge wrappers", () => {
  const invoke = vi.fn();
  beforeEach(() => {
    invoke.mockReset().mockResolvedValue({ ok: 1 });
    vi.stubGlobal("window", { orvane: { invoke } });
  });
  afterEach(() => vi.unstubAllGlobals());

  it.each([
    ["connect with the cluster id alone", () => kafkaConnect({ clusterId: "c1" }), "kafka_connect", { clusterId: "c1" }],
    [
      "connect with a password",
      () => kafkaConnect({ clusterId: "c1", password: "pw" }),
      "kafka_connect",
      { clusterId: "c1", password: "pw" },
    ],
    [
      "start consuming with an empty group id",
      () => kafkaStartConsuming("c1", { topicName: "t", startFrom: { type: "end" }, bufferLimit: 500, groupId: "" }),
      "kafka_start_consuming",
      { clusterId: "c1", topicName: "t", startFrom: { type: "end" }, bufferLimit: 500 },
    ],
    [
      "start consuming with partitions and a group",
      () => kafkaStartConsuming("c1", { topicName: "t", startFrom: { type: "beginning" }, partitions: [0, 2], groupId: "g" }),
      "kafka_start_consuming",
      { clusterId: "c1", topicName: "t", startFrom: { type: "beginning" }, partitions: [0, 2], groupId: "g" },
    ],
    [
      "save a new cluster (no id, never useTls)",
      () =>
        kafkaSaveCluster({
          name: "n",
          bootstrapServers: ["h:9092"],
          authMethod: "NONE",
          authConfig: { type: "None" },
          color: "",
          readOnly: false,
          ...({ useTls: true } as object),
        }),
      "kafka_save_cluster",
      { name: "n", bootstrapServers: ["h:9092"], authMethod: "NONE", authConfig: { type: "None" }, color: "", readOnly: false },
    ],
    [
      "create a topic without configs",
      () => kafkaCreateTopic("c1", { topicName: "t", numPartitions: 3, replicationFactor: 1 }),
      "kafka_create_topic",
      { clusterId: "c1", topicName: "t", numPartitions: 3, replicationFactor: 1 },
    ],
    [
      "update a topic setting",
      () => kafkaUpdateTopicConfig("c1", { topicName: "t", configKey: "retention.ms", configValue: "1" }),
      "kafka_update_topic_config",
      { clusterId: "c1", topicName: "t", configKey: "retention.ms", configValue: "1" },
    ],
    [
      "publish",
      () => kafkaPublishMessage("c1", { topicName: "t", value: "v", headers: [] }),
      "kafka_publish_message",
      { clusterId: "c1", request: { topicName: "t", value: "v", headers: [] } },
    ],
    ["list clusters", () => kafkaListClusters(), "kafka_list_clusters", {}],
    ["delete a cluster", () => kafkaDeleteCluster({ clusterId: "c1" }), "kafka_delete_cluster", { clusterId: "c1" }],
    ["write a file", () => kafkaWriteFile("/tmp/x", "text"), "kafka_write_file", { path: "/tmp/x", content: "text" }],
    ["write a piece of a file", () => kafkaWriteFile("/tmp/x", "text", "next"), "kafka_write_file", { path: "/tmp/x", content: "text", piece: "next" }],
  ])("%s sends exactly the given arguments", async (_name, call, command, args) => {
    await expect(call()).resolves.toEqual({ ok: 1 });
    expect(invoke).toHaveBeenCalledWith(command, args);
    expect(Object.keys(invoke.mock.calls[0][1])).toEqual(Object.keys(args));
  });

  it("passes a rejection through unchanged", async () => {
    const failure = { code: "NOT_CONNECTED", message: "Cluster not connected: c1" };
    invoke.mockRejectedValue(failure);
    await expect(kafkaConnect({ clusterId: "c1" })).rejects.toBe(failure);
  });

  it("rejects, rather than throws, when the shell is missing", async () => {
    vi.stubGlobal("window", {});
    const call = kafkaListClusters();
    await expect(call).rejects.toBeInstanceOf(Error);
  });
});

describe("rejectionText", () => {
  it.each([
    ["a failure object", { code: "NOT_CONNECTED", message: "Cluster not connected: c1" }, "Cluster not connected: c1"],
    ["a script error", new TypeError("boom"), "boom"],
    ["the shell's text", "invalid args `name` for command", "invalid args `name` for command"],
    ["a number", 42, "42"],
    ["null", null, "null"],
    ["an object with a message but no code", { message: "m" }, "[object Object]"],
    ["an object without a prototype", Object.create(null), "[object Object]"],
  ])("reads %s", (_name, value, text) => {
    expect(rejectionText(value)).toBe(text);
  });
});
