import assert from "node:assert/strict";
import { spawn, spawnSync } from "node:child_process";
import { after, before, describe, it } from "node:test";

import { Driver, newProfile, readBrokerEnv, stopDisplay } from "./harness.mjs";

// The consumer group view, the broker view and the cluster dashboard on the
// three-node test cluster, with group members made by an independent client and
// node 3 stopped and started again for under-replication.

const broker = readBrokerEnv(process.env.ORVANE_BROKER3_ENV);
const ELEMENT = "element-6066-11e4-a52e-4f735466cecf";
const sleep = (ms) => new Promise((r) => setTimeout(r, ms));

describe("the admin views", { skip: broker ? false : "ORVANE_BROKER3_ENV is not set" }, () => {
  let profile;
  let driver;
  let clusterId;
  const topic = `i15-admin-${process.pid}`;
  const group = `i15-group-${process.pid}`;
  const members = [];
  let nodeStopped = false;

  const exists = (css) => driver.execute("return !!document.querySelector(arguments[0])", css);
  const attr = (css, name) => driver.execute("const e = document.querySelector(arguments[0]); return e && e.getAttribute(arguments[1]);", css, name);
  const textOf = (css) => driver.execute("const e = document.querySelector(arguments[0]); return e ? e.textContent : null;", css);
  const texts = (css) => driver.execute("return [...document.querySelectorAll(arguments[0])].map((e) => e.textContent)", css);
  const click = async (css) => driver.click(await driver.waitFor(() => driver.find(css)));
  const clickText = (css, text) =>
    driver.execute("const e = [...document.querySelectorAll(arguments[0])].find((e) => e.textContent.trim() === arguments[1]); e.click(); return true;", css, text);
  const type = (css, text) => driver.type(css, text);
  // A broker row may carry " (Controller)" after its name.
  // Broker rows of the controller carry a suffix.
  const rowRef = (name) =>
    driver.waitFor(async () => (await driver.treeRow(name, null, 3000).catch(() => null)) ?? driver.treeRow(`${name} (Controller)`, null, 3000).catch(() => null), 30000);
  const pointer = (ref, clicks, button = 0) => driver.pointer(ref, clicks, button);
  const clickRow = async (name) => driver.click((await rowRef(name))[ELEMENT]);
  const doubleClickRow = async (name) => pointer(await rowRef(name), 2);
  // The rendered colour of an element's text as [r, g, b], whatever colour space the style sheet uses.
  const rgbOf = (css) =>
    driver.execute(
      `const ctx = document.createElement("canvas").getContext("2d");
       ctx.fillStyle = getComputedStyle(document.querySelector(arguments[0])).color;
       ctx.fillRect(0, 0, 1, 1);
       return [...ctx.getImageData(0, 0, 1, 1).data].slice(0, 3);`,
      css,
    );
  const showTab = (title) =>
    driver.execute("const t = [...document.querySelectorAll('[data-testid=tab]')].find((t) => t.textContent.includes(arguments[0])); t.click(); return true;", title);
  const invokeOk = async (name, args) => {
    const r = await driver.invoke(name, args);
    assert.ok(r.ok, `${name}: ${JSON.stringify(r.error)}`);
    return r.value;
  };
  const node3 = (command) => {
    const r = spawnSync(broker.ORVANE_BROKER_SCRIPT, [command, "3", "--dir", broker.ORVANE_BROKER_DIR], { encoding: "utf8", timeout: 180000 });
    assert.equal(r.status, 0, `${command} 3: ${r.stderr}`);
  };
  const tile = (label) => textOf(`[data-testid='tile-${label}'] div`).then(Number);
  const refreshDashboard = async () => {
    await click("[data-testid=dashboard-refresh]");
    await driver.waitFor(async () => (await attr("[data-testid=dashboard-refresh]", "disabled")) === null, 20000);
  };

  before(async () => {
    profile = newProfile();
    driver = await Driver.start(profile);
    await driver.open();
    await driver.setTimeouts(30000);
    const saved = await invokeOk("kafka_save_cluster", {
      name: "Three",
      bootstrapServers: broker.ORVANE_BROKER_PLAINTEXT.split(","),
      authMethod: "NONE",
      authConfig: { type: "None" },
    });
    clusterId = saved.clusterId;
    await driver.execute("location.reload()");
    await driver.waitFor(() => exists("[data-testid=navigator]"), 20000);
    await doubleClickRow("Three");
    await driver.waitFor(async () => (await attr("[data-testid=cluster-block][data-cluster-name=Three]", "data-status")) === "connected", 20000);
    await invokeOk("kafka_create_topic", { clusterId, topicName: topic, numPartitions: 3, replicationFactor: 3 });
  });

  after(async () => {
    for (const m of members) m.kill();
    if (nodeStopped) node3("start-node");
    if (clusterId) await driver.invoke("kafka_delete_topic", { clusterId, topicName: topic });
    await driver?.quit();
    profile?.remove();
    stopDisplay();
  });

  it("shows a group with live members, then the group after they left", async () => {
    for (let i = 0; i < 2; i++) {
      members.push(spawn("kcat", ["-b", broker.ORVANE_BROKER_PLAINTEXT, "-G", group, "-q", topic], { stdio: "ignore" }));
    }
    await driver.waitFor(async () => {
      const r = await driver.invoke("kafka_get_consumer_group_details", { clusterId, groupId: group });
      return r.ok && r.value.state === "Stable" && r.value.members.length === 2;
    }, 60000);

    // The category may have been listed before the members joined: refresh it.
    await pointer(await rowRef("Consumer Groups"), 1, 2);
    await driver.click(await driver.waitFor(() => driver.find("[data-testid=tree-menu-refresh]")));
    const listed = await driver.treeRow(group, null, 5000).catch(() => null);
    if (!listed) await clickRow("Consumer Groups");
    await doubleClickRow(group);
    await driver.waitFor(() => exists("[data-testid=group-state]"), 20000);
    assert.equal(await textOf("[data-testid=group-state]"), "STABLE");
    assert.equal(await attr("[data-testid=group-state]", "data-tone"), "green");
    const [r, g, b] = await rgbOf("[data-testid=group-state]");
    assert.ok(g > r && g > b, `badge colour ${[r, g, b]}`);
    assert.equal(await textOf("[data-testid=group-member-count]"), "2 members");
    assert.equal(await textOf("[data-testid='field-Protocol Type']"), "consumer");
    assert.equal(await textOf("[data-testid=field-Coordinator]"), "-");
    assert.equal((await texts("[data-testid=group-member]")).length, 2);

    for (const m of members.splice(0)) m.kill("SIGTERM");
    await driver.waitFor(async () => {
      const r = await driver.invoke("kafka_get_consumer_group_details", { clusterId, groupId: group });
      return !r.ok || r.value.members.length === 0;
    }, 60000);
    // Shown again, the view loads again.
    await doubleClickRow("Three");
    await driver.waitFor(() => exists("[data-testid=dashboard-view]"), 20000);
    await showTab(group);
    await driver.waitFor(async () => (await exists("[data-testid=group-state]")) || (await exists("[data-testid=view-error]")), 20000);
    if (await exists("[data-testid=view-error]")) {
      assert.equal(await textOf("[data-testid=view-error-text]"), `Consumer group '${group}' not found`);
      await clickText("[data-testid=view-error] button", "Retry");
      await driver.waitFor(() => exists("[data-testid=view-error-text]"));
    } else {
      assert.equal(await textOf("[data-testid=group-state]"), "EMPTY");
      assert.equal(await attr("[data-testid=group-state]", "data-tone"), "red");
      assert.equal(await textOf("[data-testid=group-member-count]"), "0 members");
    }
  });

  it("shows a broker with its copyable address", async () => {
    await clickRow("Brokers");
    await doubleClickRow("Broker 2");
    await driver.waitFor(() => exists("[data-testid=broker-view]"), 20000);
    const [host, port] = broker.ORVANE_BROKER_PLAINTEXT.split(",")[1].split(":");
    assert.equal(await textOf("[data-testid=broker-address]"), `${host}:${port}`);
    assert.equal(await textOf("[data-testid=field-Rack]"), "Not configured");
    await clickText("[data-testid=broker-view] button", "Show Version");
    const version = await driver.waitFor(() => textOf("[data-testid=broker-version]"), 20000);
    const expected = (await invokeOk("kafka_get_broker_version", { clusterId, brokerId: 2 })).version ?? "Unknown";
    assert.equal(version, expected);
  });

  it("shows the dashboard's tiles as the backend counts them, every version, and broker 2's settings", async () => {
    await showTab("Three Dashboard");
    await driver.waitFor(() => exists("[data-testid=tile-Brokers]"), 20000);
    // Other clients may create topics meanwhile: compare against answers taken around one refresh.
    await driver.waitFor(async () => {
      const before = await invokeOk("kafka_get_cluster_info", { clusterId });
      await refreshDashboard();
      const afterwards = await invokeOk("kafka_get_cluster_info", { clusterId });
      const shown = [await tile("Brokers"), await tile("Topics"), await tile("Partitions"), await tile("Under-replicated")];
      const counts = (i) => [i.brokers.length, i.topicCount, i.totalPartitions, i.underReplicatedPartitions];
      return JSON.stringify(counts(before)) === JSON.stringify(counts(afterwards)) && JSON.stringify(shown) === JSON.stringify(counts(before));
    }, 60000);
    assert.equal(await tile("Brokers"), 3);
    assert.equal(await textOf("[data-testid=health-brokers]"), "All brokers online");
    assert.equal(await textOf("[data-testid=dashboard-cluster-id]"), clusterId);

    await click("[data-testid=show-versions]");
    await driver.waitFor(async () => {
      const cells = await texts("[data-testid=broker-version-cell]");
      return cells.length === 3 && cells.every((c) => c !== "" && c !== "Show");
    }, 30000);
    assert.equal(await exists("[data-testid=show-versions]"), false);

    await driver.execute("document.querySelector('[data-testid=broker-row][data-broker-id=\"2\"] [data-testid=show-broker-config]').click()");
    await driver.waitFor(async () => (await texts("[data-testid=config-row]")).length > 0, 20000);
    assert.match(await textOf("[data-testid=broker-config-viewer] h3"), /^Broker 2 Configuration$/);
    const total = Number((await textOf("[data-testid=config-counts]")).match(/^(\d+) configs total/)[1]);
    assert.ok(total > 100, `only ${total} settings`);
    await type("[data-testid=config-search]", "SEGMENT.BYTES");
    const names = await driver.execute("return [...document.querySelectorAll('[data-testid=config-row]')].map((r) => r.dataset.name)");
    assert.ok(names.length > 0 && names.every((n) => n.includes("segment.bytes")), JSON.stringify(names));
    assert.equal(await textOf("[data-testid=config-row][data-name='log.segment.bytes'] [data-testid=config-humanised]"), "1 GB");

    await type("[data-testid=config-search]", "");
    await click("[data-testid=config-custom-only]");
    const custom = Number((await textOf("[data-testid=config-custom-only]")).match(/\((\d+)\)/)[1]);
    const shownRows = await texts("[data-testid=config-row]");
    assert.equal(shownRows.length, custom);
    assert.ok(custom > 0 && shownRows.every((r) => r.endsWith("CUSTOM")));
    await click("[data-testid=config-close]");
    await driver.waitFor(async () => !(await exists("[data-testid=broker-config-viewer]")));
  });

  it("shows the under-replicated partitions while node 3 is down, and green again after it is back", async () => {
    nodeStopped = true;
    node3("stop-node");
    await driver.waitFor(async () => {
      await refreshDashboard();
      const reported = (await invokeOk("kafka_get_cluster_info", { clusterId })).underReplicatedPartitions;
      return reported >= 3 && (await tile("Under-replicated")) === reported;
    }, 90000);
    assert.equal(await attr("[data-testid=tile-Under-replicated]", "data-warn"), "true");
    assert.match(await textOf("[data-testid=health-replication]"), /^\d+ under-replicated$/);
    assert.equal(await attr("[data-testid=health-replication]", "data-ok"), "false");
    assert.equal(await textOf("[data-testid=health-brokers]"), "1 of 3 brokers offline: Broker 3");

    node3("start-node");
    nodeStopped = false;
    await driver.waitFor(async () => {
      await refreshDashboard();
      return (await textOf("[data-testid=health-replication]")) === "All partitions replicated";
    }, 120000);
    assert.equal(await attr("[data-testid=health-replication]", "data-ok"), "true");
    assert.equal(await textOf("[data-testid=health-brokers]"), "All brokers online");
  });
});
