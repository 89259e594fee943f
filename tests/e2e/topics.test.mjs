import assert from "node:assert/strict";
import { spawnSync } from "node:child_process";
import { after, before, describe, it } from "node:test";

import { Driver, newProfile, readBrokerEnv, stopDisplay } from "./harness.mjs";

// The topic details view and the topic manager in the real window against the
// shared broker; kcat reads back what the page published.

const broker = readBrokerEnv();
const run = `${process.pid}-${Date.now()}`;
const detailsTopic = `i14-details-${run}`;
const internalTopic = `__i14-internal-${run}`;
const madeTopic = `i14-made-${run}`;

describe("topic details and the topic manager", { skip: broker ? false : "ORVANE_BROKER_ENV is not set" }, () => {
  let profile;
  let driver;
  let rw;
  let ro;

  const idOf = (ref) => Object.values(ref)[0];
  const exists = (css) => driver.execute("return !!document.querySelector(arguments[0])", css);
  const textOf = (css) => driver.execute("const e = document.querySelector(arguments[0]); return e ? e.innerText : null;", css);
  const click = async (css) => driver.click(await driver.waitFor(() => driver.find(css)));
  // Sets a field's text as typing does, through the input event the page listens to.
  const type = async (css, text) => {
    await driver.waitFor(() => driver.find(css));
    await driver.execute(
      `const el = document.querySelector(arguments[0]);
       const proto = el instanceof HTMLTextAreaElement ? HTMLTextAreaElement.prototype : HTMLInputElement.prototype;
       Object.getOwnPropertyDescriptor(proto, "value").set.call(el, arguments[1]);
       el.dispatchEvent(new Event("input", { bubbles: true }));`,
      css,
      text,
    );
  };
  const block = (name) => `[data-testid=cluster-block][data-cluster-name="${name}"]`;
  const rowIn = (cluster, name) => driver.treeRow(name, cluster);
  const pointer = (ref, clicks, button = 0) => driver.pointer(ref, clicks, button, { reveal: true });
  const menuOn = async (ref, item) => {
    await pointer(ref, 1, 2);
    await click(`[data-testid=tree-menu-${item}]`);
  };
  const statusOf = (name) => driver.execute("return document.querySelector(arguments[0])?.getAttribute('data-status')", block(name));
  // The list may redraw between finding the row and the double-click: try again then.
  const connect = async (name) => {
    await driver.waitFor(async () => {
      const status = await statusOf(name);
      if (status === "connected") return true;
      if (status !== "connecting") await pointer(await rowIn(name, name), 2).catch(() => {});
      return driver.waitFor(async () => (await statusOf(name)) === "connected", 10000).catch(() => false);
    }, 45000);
  };
  const openDetails = async (cluster, topic) => {
    await pointer(await rowIn(cluster, "Topics"), 1);
    await menuOn(await rowIn(cluster, topic), "details");
    await driver.waitFor(async () => (await textOf("[data-testid=topic-title]")) === topic, 20000);
  };
  const configRow = (name) => `[data-testid=config-row][data-name="${name}"]`;
  const managerRow = (name) => `[data-testid=manager-row][data-topic="${name}"]`;
  const ok = (r) => {
    assert.ok(r.ok, JSON.stringify(r));
    return r.value;
  };
  const kcat = (args) => {
    const r = spawnSync("kcat", ["-b", broker.ORVANE_BROKER_PLAINTEXT, ...args], { encoding: "utf8", timeout: 30000 });
    assert.equal(r.status, 0, r.stderr);
    return r.stdout;
  };
  const saveCluster = async (name, readOnly) =>
    ok(
      await driver.invoke("kafka_save_cluster", {
        name, bootstrapServers: [broker.ORVANE_BROKER_PLAINTEXT], authMethod: "NONE", authConfig: { type: "None" }, readOnly,
      }),
    ).clusterId;

  before(async () => {
    profile = newProfile();
    driver = await Driver.start(profile);
    await driver.open();
    await driver.setTimeouts(30000);
    await driver.waitFor(() => exists("[data-testid=navigator]"), 20000);
    rw = await saveCluster("i14 rw", false);
    ro = await saveCluster("i14 ro", true);
    // Topics made behind the page's back; its own create is the manager's journey.
    ok(await driver.invoke("kafka_connect", { clusterId: rw }));
    ok(await driver.invoke("kafka_create_topic", { clusterId: rw, topicName: detailsTopic, numPartitions: 3, replicationFactor: 1 }));
    ok(await driver.invoke("kafka_create_topic", { clusterId: rw, topicName: internalTopic, numPartitions: 1, replicationFactor: 1 }));
    await driver.waitFor(async () => (await driver.invoke("kafka_get_topic_details", { clusterId: rw, topicName: detailsTopic })).value?.partitionCount === 3, 20000);
    ok(await driver.invoke("kafka_disconnect", { clusterId: rw }));
    await driver.execute("location.reload()");
    await driver.waitFor(() => exists(`${block("i14 ro")}`), 20000);
  });

  after(async () => {
    if (driver && rw) {
      for (const topicName of [detailsTopic, internalTopic, madeTopic]) await driver.invoke("kafka_delete_topic", { clusterId: rw, topicName }).catch(() => {});
    }
    await driver?.quit();
    profile?.remove();
    stopDisplay();
  });

  it("shows a topic, publishes to it, saves its settings one by one and keeps its topic through a rename", async () => {
    await connect("i14 rw");
    await openDetails("i14 rw", detailsTopic);
    await driver.waitFor(async () => (await textOf("[data-testid=topic-partitions]")) === "3 partitions", 20000);

    await type("[data-testid=publish-key]", "k1");
    await type("[data-testid=publish-value]", '{"a":1}');
    await click("[data-testid=publish-add-header]");
    await type("[data-testid=publish-header-key]", "trace");
    await type("[data-testid=publish-header-value]", "abc");
    await type("[data-testid=publish-partition]", "1");
    await click("[data-testid=publish-submit]");
    assert.equal(await driver.waitFor(() => textOf("[data-testid=publish-success]"), 20000), "Message published to partition 1, offset 0");
    const read = kcat(["-C", "-t", detailsTopic, "-p", "1", "-o", "0", "-c", "1", "-e", "-q", "-f", "%k|%p|%h|%s\\n"]);
    assert.equal(read.trim(), 'k1|1|trace=abc|{"a":1}');

    await click("[data-testid=tab-config]");
    await driver.waitFor(() => exists(configRow("retention.ms")), 20000);
    await type(`${configRow("retention.ms")} input`, "3600000");
    assert.equal(await textOf(`${configRow("retention.ms")} [data-testid=config-human]`), "1h");
    await type(`${configRow("segment.ms")} input`, "0");
    await type(`${configRow("cleanup.policy")} input`, "compact");
    assert.equal(await textOf("[data-testid=config-review-button]"), "Review (3)");
    await click("[data-testid=config-review-button]");
    await click("[data-testid=config-confirm]");
    const failures = await driver.waitFor(async () => {
      const lines = await driver.execute("return [...document.querySelectorAll('[data-testid=config-failure]')].map((e) => e.innerText)");
      return lines.length > 0 && !(await exists("[data-testid=config-progress]")) ? lines : null;
    }, 30000);
    assert.equal(failures.length, 1, JSON.stringify(failures));
    assert.match(failures[0], /^segment\.ms: Failed to update config: /);
    const configs = ok(await driver.invoke("kafka_get_topic_config", { clusterId: rw, topicName: detailsTopic })).configs;
    const valueOf = (name) => configs.find((c) => c.name === name)?.value;
    assert.equal(valueOf("retention.ms"), "3600000");
    assert.equal(valueOf("cleanup.policy"), "compact");
    assert.notEqual(valueOf("segment.ms"), "0");

    const tab = await driver.waitFor(() => driver.execute("return [...document.querySelectorAll('[data-testid=tab]')].find((t) => t.innerText.includes(arguments[0])) ?? null", detailsTopic));
    await pointer(tab, 1, 2);
    await driver.click(idOf(await driver.waitFor(() => driver.execute("return [...document.querySelectorAll('[data-testid=tab-context-menu] [role=menuitem]')].find((b) => b.innerText === 'Rename') ?? null"))));
    await type("input[aria-label='Tab title']", "renamed tab");
    await driver.pressKeys("\uE007");
    await driver.waitFor(() => driver.execute("return [...document.querySelectorAll('[data-testid=tab]')].some((t) => t.innerText.includes('renamed tab'))"));
    assert.equal(await textOf("[data-testid=topic-title]"), detailsTopic);
    assert.equal(await driver.waitFor(() => textOf("[data-testid=topic-partitions]")), "3 partitions");
  });

  it("shows every humanised value whole beside its box, also the longest", async () => {
    await connect("i14 rw");
    // The topic list may be open already: a click on "Topics" would close it.
    const topics = await rowIn("i14 rw", "Topics");
    if (!(await driver.execute("return arguments[0].closest('[data-testid=tree-node]')?.getAttribute('aria-expanded') === 'true'", topics))) await pointer(topics, 1);
    await menuOn(await rowIn("i14 rw", detailsTopic), "details");
    await driver.waitFor(async () => (await textOf("[data-testid=topic-title]")) === detailsTopic, 20000);
    await click("[data-testid=tab-config]");
    await driver.waitFor(() => exists(configRow("max.message.bytes")), 20000);
    const retention = await driver.execute("return document.querySelector(arguments[0]).value", `${configRow("retention.ms")} input`);
    await type(`${configRow("retention.ms")} input`, "9223372036854775806");
    await driver.waitFor(async () => (await textOf(`${configRow("retention.ms")} [data-testid=config-human]`)) === "9223372036854775806ms");
    // Each humanised text on one line, within its box; a text the box must wrap or cut carries itself as tooltip.
    const boxes = await driver.execute(`return [...document.querySelectorAll("[data-testid=config-human]")].filter((e) => e.innerText !== "").map((e) => ({
      name: e.closest("[data-testid=config-row]").dataset.name, text: e.innerText, title: e.title,
      cut: e.scrollWidth > e.clientWidth, lines: Math.round(e.getBoundingClientRect().height / parseFloat(getComputedStyle(e).lineHeight)) }))`);
    const byName = Object.fromEntries(boxes.map((b) => [b.name, b]));
    assert.equal(byName["max.message.bytes"]?.text, "1048588 bytes", JSON.stringify(boxes));
    for (const box of boxes) {
      assert.ok(!box.cut || box.title === box.text, JSON.stringify(box));
      assert.equal(box.lines, 1, JSON.stringify(box));
    }
    // Typing the current value again leaves no change behind on that row. The
    // editor may still hold the refused edit of the step before, when its tab
    // stayed in view, so the row is asked, not the review button.
    await type(`${configRow("retention.ms")} input`, retention);
    await driver.waitFor(async () => !(await exists(`${configRow("retention.ms")} [data-testid=config-revert]`)));
  });

  it("creates, refuses a duplicate inside the dialog, shows internal topics and deletes", async () => {
    await menuOn(await rowIn("i14 rw", "i14 rw"), "manage");
    await driver.waitFor(() => exists("[data-testid=manager-table]"), 20000);
    await click("[data-testid=create-topic-open]");
    await type("[data-testid=create-topic-name]", madeTopic);
    await type("[data-testid=create-topic-partitions]", "6");
    await click("[data-testid=create-topic-submit]");
    assert.equal(await driver.waitFor(() => textOf("[data-testid=manager-success]"), 20000), `Topic "${madeTopic}" created successfully`);
    await driver.waitFor(() => exists(managerRow(madeTopic)), 20000);
    await driver.waitFor(async () => !(await exists("[data-testid=create-topic-dialog]")));
    assert.match(await textOf(managerRow(madeTopic)), /\b6\b/);

    await click("[data-testid=create-topic-open]");
    await type("[data-testid=create-topic-name]", madeTopic);
    await click("[data-testid=create-topic-submit]");
    const refusal = await driver.waitFor(() => textOf("[data-testid=create-topic-dialog] [data-testid=create-topic-error]"), 20000);
    assert.match(refusal, /^Failed to create topic: TopicAlreadyExists/);
    assert.ok(await exists("[data-testid=create-topic-dialog]"));
    await driver.pressKeys("\uE00C");
    await driver.waitFor(async () => !(await exists("[data-testid=create-topic-dialog]")));

    assert.equal(await exists(managerRow(internalTopic)), false);
    await click("[data-testid=manager-show-internal]");
    await driver.waitFor(() => exists(managerRow(internalTopic)));
    assert.equal(await exists(`${managerRow(internalTopic)} [data-testid=manager-delete]`), false);

    await click(`${managerRow(madeTopic)} [data-testid=manager-delete]`);
    assert.equal(await driver.waitFor(() => textOf("[data-testid=delete-topic-name]")), madeTopic);
    await click("[data-testid=delete-topic-confirm]");
    await driver.waitFor(() => textOf("[data-testid=manager-success]").then((t) => t === `Topic "${madeTopic}" deleted successfully`), 20000);
    await driver.waitFor(async () => !(await exists(managerRow(madeTopic))), 20000);
    const listed = ok(await driver.invoke("kafka_list_topics", { clusterId: rw })).topics.map((t) => t.name);
    assert.ok(!listed.includes(madeTopic));
  });

  it("a read-only cluster shows no Publish tab, disabled boxes and no save bar", async () => {
    await connect("i14 ro");
    await openDetails("i14 ro", detailsTopic);
    await driver.waitFor(() => exists(configRow("retention.ms")), 20000);
    assert.equal(await exists("[data-testid=tab-publish]"), false);
    assert.equal(await driver.execute("return [...document.querySelectorAll('[data-testid=config-input]')].every((b) => b.disabled)"), true);
    assert.equal(await exists("[data-testid=config-save-bar]"), false);
    assert.equal(ok(await driver.invoke("kafka_get_topic_details", { clusterId: ro, topicName: detailsTopic })).partitionCount, 3);
  });
});
