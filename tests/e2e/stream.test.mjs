import assert from "node:assert/strict";
import { after, before, describe, it } from "node:test";

import { Driver, newProfile, readBrokerEnv, stopDisplay } from "./harness.mjs";

const envFile = process.env.ORVANE_BROKER_ENV;


// Starts a consumer at the beginning of the topic, publishes one message with a
// key and headers, and waits for the batch that carries it. Values come back
// as JSON text: the driver's own transfer does not keep key order.
const journeyScript = `const [clusterId, topic, done] = [arguments[0], arguments[1], arguments[arguments.length - 1]];
  const invoke = (name, args) => window.orvane.invoke(name, args).then((value) => ({ ok: true, value }), (error) => ({ ok: false, error }));
  const batches = [];
  window.orvane.listen("kafka-messages-batch", (p) => batches.push(p)).then(async (unlisten) => {
    const started = await invoke("kafka_start_consuming", { clusterId, topicName: topic, startFrom: { type: "beginning" } });
    const published = await invoke("kafka_publish_message", { clusterId, request: {
      topicName: topic, key: "order-42", value: '{"total":12.5}',
      headers: [{ key: "trace-id", value: "abc" }, { key: "empty", value: "" }] } });
    const until = Date.now() + 15000;
    while (batches.length === 0 && Date.now() < until) await new Promise((r) => setTimeout(r, 50));
    const stopped = started.ok ? await invoke("kafka_stop_consuming", { clusterId, consumerId: started.value.consumerId }) : null;
    unlisten();
    done(JSON.stringify({ started, published, batches, stopped }));
  });`;

describe("publishing and receiving a message", { skip: envFile ? false : "ORVANE_BROKER_ENV is not set" }, () => {
  let profile;
  let driver;

  before(async () => {
    profile = newProfile();
    driver = await Driver.start(profile);
    await driver.open();
    await driver.setTimeouts(30000);
  });

  after(async () => {
    await driver?.quit();
    profile?.remove();
    stopDisplay();
  });

  it("delivers a published message with its key and headers in a batch event", async () => {
    const bootstrap = readBrokerEnv().ORVANE_BROKER_PLAINTEXT;
    const topic = `e2e-stream-${process.pid}-${Date.now()}`;
    const saved = await driver.invoke("kafka_save_cluster", {
      name: "e2e broker", bootstrapServers: [bootstrap], authMethod: "NONE", authConfig: { type: "None" },
    });
    assert.ok(saved.ok, JSON.stringify(saved));
    const clusterId = saved.value.clusterId;
    const connected = await driver.invoke("kafka_connect", { clusterId });
    assert.ok(connected.ok, JSON.stringify(connected));
    const created = await driver.invoke("kafka_create_topic", { clusterId, topicName: topic, numPartitions: 1, replicationFactor: 1 });
    assert.ok(created.ok, JSON.stringify(created));
    // A new topic reaches the brokers' metadata a moment after its creation.
    await driver.waitFor(async () => {
      const r = await driver.invoke("kafka_get_topic_details", { clusterId, topicName: topic });
      return r.ok && r.value.partitionCount === 1;
    });

    const r = JSON.parse(await driver.executeAsync(journeyScript, clusterId, topic));
    assert.ok(r.started.ok, JSON.stringify(r.started));
    assert.ok(r.published.ok, JSON.stringify(r.published));
    assert.equal(JSON.stringify(r.published.value), JSON.stringify({ success: true, partition: 0, offset: 0 }));
    assert.equal(r.batches.length, 1, JSON.stringify(r.batches));
    const batch = r.batches[0];
    assert.deepEqual(Object.keys(batch), ["consumerId", "messages", "batchSize"]);
    assert.equal(batch.consumerId, r.started.value.consumerId);
    assert.equal(batch.batchSize, 1);
    const m = batch.messages[0];
    assert.deepEqual(Object.keys(m), [
      "topic", "partition", "offset", "timestamp", "timestampType", "key", "keyFormat", "value", "valueFormat", "headers",
    ]);
    assert.equal(m.topic, topic);
    assert.equal(m.offset, 0);
    assert.equal(m.key, "order-42");
    assert.equal(m.value, '{"total":12.5}');
    assert.equal(m.valueFormat, "json");
    assert.equal(m.timestampType, "CREATE_TIME");
    assert.match(m.timestamp, /^\d{4}-\d\d-\d\dT\d\d:\d\d:\d\d(\.\d{3})?\+00:00$/);
    assert.deepEqual(m.headers, [{ key: "trace-id", value: "abc" }, { key: "empty", value: "" }]);
    assert.ok(r.stopped.ok, JSON.stringify(r.stopped));
    const disconnected = await driver.invoke("kafka_disconnect", { clusterId });
    assert.ok(disconnected.ok, JSON.stringify(disconnected));
  });
});
