import assert from "node:assert/strict";
import { after, before, describe, it } from "node:test";

import { Driver, newProfile, readBrokerEnv, stopDisplay } from "./harness.mjs";

const env = readBrokerEnv();

// Runs the calls in order in the page; the answers come back as JSON text so
// that key order survives the driver.
const callsScript = `const [calls, done] = [arguments[0], arguments[arguments.length - 1]];
  (async () => {
    const answers = [];
    for (const [name, args] of calls) {
      answers.push(await window.orvane.invoke(name, args).then((value) => ({ ok: true, value }), (error) => ({ ok: false, error })));
    }
    done(JSON.stringify(answers));
  })();`;

describe("a saved cluster on the test broker", { skip: env ? false : "ORVANE_BROKER_ENV is not set" }, () => {
  let profile;
  let driver;
  const stamp = `${process.pid}-${Date.now()}`;
  const calls = async (...list) => JSON.parse(await driver.executeAsync(callsScript, list));
  const call = async (name, args) => (await calls([name, args]))[0];
  const value = async (name, args) => {
    const r = await call(name, args);
    assert.equal(r.ok, true, `${name}: ${JSON.stringify(r)}`);
    return r.value;
  };

  before(async () => {
    profile = newProfile();
    driver = await Driver.start(profile);
    await driver.open();
    await driver.setTimeouts(60000);
  });

  after(async () => {
    await driver?.quit();
    profile?.remove();
    stopDisplay();
  });

  const plaintext = () => ({
    bootstrapServers: env.ORVANE_BROKER_PLAINTEXT.split(","),
    authMethod: "NONE",
    authConfig: { type: "None" },
  });

  it("connects, lists, creates, configures and deletes a topic", async () => {
    const { clusterId } = await value("kafka_save_cluster", { name: "Test broker", ...plaintext() });
    const connected = await value("kafka_connect", { clusterId });
    assert.deepEqual(Object.keys(connected), ["success", "clusterId", "brokerCount", "controllerId"]);
    assert.equal(connected.clusterId, clusterId);
    assert.equal(connected.brokerCount, Number(env.ORVANE_BROKER_NODES));

    const topic = `orvane-e2e-${stamp}`;
    const before = await value("kafka_list_topics", { clusterId });
    assert.ok(Array.isArray(before.topics));
    assert.ok(!before.topics.some((t) => t.name === topic));

    assert.deepEqual(
      await value("kafka_create_topic", { clusterId, topicName: topic, numPartitions: 2, replicationFactor: 1, configs: { "cleanup.policy": "delete" } }),
      { success: true },
    );
    // A new topic reaches the brokers' metadata a moment after its creation.
    const row = await driver.waitFor(async () => (await value("kafka_list_topics", { clusterId })).topics.find((t) => t.name === topic && t.partitionCount > 0));
    assert.deepEqual(row, { name: topic, partitionCount: 2, replicationFactor: 1, isInternal: false });

    await value("kafka_update_topic_config", { clusterId, topicName: topic, configKey: "retention.ms", configValue: "86400000" });
    const config = await value("kafka_get_topic_config", { clusterId, topicName: topic });
    assert.deepEqual(config.configs.find((e) => e.name === "retention.ms"), { name: "retention.ms", value: "86400000", isDefault: false });
    const details = await value("kafka_get_topic_details", { clusterId, topicName: topic });
    assert.equal(details.partitionCount, 2);
    assert.equal(details.config["retention.ms"], "86400000");

    assert.deepEqual(await value("kafka_delete_topic", { clusterId, topicName: topic }), { success: true });
    const gone = await call("kafka_delete_topic", { clusterId, topicName: topic });
    assert.equal(gone.ok, false);
    assert.equal(gone.error.code, "TOPIC_ERROR");

    assert.deepEqual(await value("kafka_disconnect", { clusterId }), { success: true });
    const after = await call("kafka_list_topics", { clusterId });
    assert.deepEqual(after, { ok: false, error: { code: "CONNECTION_ERROR", message: `Cluster not connected: ${clusterId}` } });
  });

  it("refuses changes to a read-only cluster", async () => {
    const { clusterId } = await value("kafka_save_cluster", { name: "Read-only", readOnly: true, ...plaintext() });
    await value("kafka_connect", { clusterId });
    const topic = `orvane-e2e-ro-${stamp}`;
    const refused = await call("kafka_create_topic", { clusterId, topicName: topic, numPartitions: 1, replicationFactor: 1 });
    assert.deepEqual(refused, { ok: false, error: { code: "READ_ONLY", message: `Cluster is in read-only mode: ${clusterId}` } });
    const update = await call("kafka_update_topic_config", { clusterId, topicName: "__consumer_offsets", configKey: "retention.ms", configValue: "1" });
    assert.equal(update.error.code, "READ_ONLY");
    const listed = await value("kafka_list_topics", { clusterId });
    assert.ok(!listed.topics.some((t) => t.name === topic));
    await value("kafka_disconnect", { clusterId });
  });
});
