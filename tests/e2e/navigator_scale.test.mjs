import assert from "node:assert/strict";
import { spawnSync } from "node:child_process";
import { rmSync } from "node:fs";
import { tmpdir } from "node:os";
import { join } from "node:path";
import { after, before, describe, it } from "node:test";

import { Driver, newProfile, readBrokerEnv, stopDisplay } from "./harness.mjs";
import { createTopics } from "./manyTopics.mjs";

// The navigator on a cluster of a few thousand topics: only the rows in view are
// drawn, and the keyboard still reaches every row. The topics live on a broker of
// this journey's own, so the shared one keeps a short topic list.

const TOPICS = 3000;
const last = `scale-${String(TOPICS - 1).padStart(5, "0")}`;

describe("the navigator on a cluster with thousands of topics", () => {
  const brokerScript = join(import.meta.dirname, "../../scripts/kafka/broker.sh");
  const ownDir = join(tmpdir(), `orvane-broker-scale-e2e-${process.pid}`);
  let profile;
  let driver;
  let started = false;

  const rows = () => driver.execute("return [...document.querySelectorAll('[data-testid=tree-node-name]')].map((e) => e.textContent)");
  const focusedRow = () =>
    driver.execute("return document.querySelector('[data-testid=tree-row].outline-2 [data-testid=tree-node-name]')?.textContent ?? null");
  const rowRef = (name) =>
    driver.waitFor(() =>
      driver.execute(
        "return [...document.querySelectorAll('[data-testid=tree-row]')].find((r) => r.querySelector('[data-testid=tree-node-name]')?.textContent === arguments[0]) ?? null",
        name,
      ),
    );
  // Whether the named row lies wholly inside the tree's visible area.
  const inView = (name) =>
    driver.execute(
      `const tree = document.querySelector('[data-testid=cluster-tree]').getBoundingClientRect();
       const row = [...document.querySelectorAll('[data-testid=tree-row]')].find((r) => r.querySelector('[data-testid=tree-node-name]')?.textContent === arguments[0]);
       const r = row?.getBoundingClientRect();
       return !!r && r.top >= tree.top - 1 && r.bottom <= tree.bottom + 1;`,
      name,
    );
  const pointer = (ref, clicks, button = 0) => driver.pointer(ref, clicks, button);

  before(async () => {
    if (!process.env.ORVANE_BROKER_ENV) return;
    const r = spawnSync(brokerScript, ["start", "--dir", ownDir], { encoding: "utf8" });
    assert.equal(r.status, 0, r.stderr);
    started = true;
    const own = readBrokerEnv(r.stdout.trim());
    createTopics(own.ORVANE_BROKER_PLAINTEXT, "scale-", TOPICS);

    profile = newProfile();
    driver = await Driver.start(profile);
    await driver.open();
    await driver.setTimeouts(30000);
    const saved = await driver.invoke("kafka_save_cluster", {
      name: "Big",
      bootstrapServers: [own.ORVANE_BROKER_PLAINTEXT],
      authMethod: "NONE",
      authConfig: { type: "None" },
    });
    assert.ok(saved.ok, JSON.stringify(saved));
    await driver.execute("location.reload()");
    await driver.waitFor(() => driver.execute("return document.readyState === 'complete' && !!document.querySelector('[data-testid=cluster-tree]')"), 20000);
  });

  after(async () => {
    await driver?.quit();
    profile?.remove();
    stopDisplay();
    if (started) spawnSync(brokerScript, ["stop", "--dir", ownDir], { stdio: "ignore" });
    rmSync(ownDir, { recursive: true, force: true });
  });

  it("draws the rows in view, reaches the last topic from the keyboard and browses it", async (t) => {
    if (!driver) return t.skip("ORVANE_BROKER_ENV is not set");
    await pointer(await rowRef("Big"), 2);
    await driver.waitFor(async () => (await rows()).includes("Topics"), 30000);
    const badge = await driver.execute(
      "return [...document.querySelectorAll('[data-testid=tree-row]')].find((r) => r.querySelector('[data-testid=tree-node-name]')?.textContent === 'Topics')?.querySelector('[data-testid=tree-node-badge]')?.textContent",
    );
    assert.equal(badge, String(TOPICS));

    await driver.click(Object.values(await rowRef("Topics"))[0]);
    await driver.waitFor(async () => (await rows()).includes("scale-00000"), 30000);
    const drawn = (await rows()).length;
    assert.ok(drawn < 200, `${drawn} rows drawn of ${TOPICS + 6}`);

    // Topics is focused by the click; End goes to the last row, Up and Down move from there.
    await driver.execute("document.querySelector('[data-testid=cluster-tree]').focus()");
    await driver.pressKeys("\uE010");
    await driver.waitFor(async () => (await focusedRow()) === "Alerts");
    await driver.pressKeys("\uE013");
    await driver.pressKeys("\uE013");
    await driver.pressKeys("\uE013");
    await driver.waitFor(async () => (await focusedRow()) === last && (await inView(last)));
    await driver.pressKeys("\uE013");
    await driver.waitFor(async () => (await focusedRow()) === "scale-02998");
    await driver.pressKeys("\uE015");
    await driver.waitFor(async () => (await focusedRow()) === last && (await inView(last)));

    await pointer(await rowRef(last), 1, 2);
    await driver.click(await driver.waitFor(() => driver.find("[data-testid=tree-menu-browse]")));
    await driver.waitFor(async () =>
      (await driver.execute("return [...document.querySelectorAll('[data-testid=tab]')].map((e) => e.innerText)")).some((x) => x.includes(last)),
    );
    // Home goes back to the cluster row at the top.
    await driver.execute("document.querySelector('[data-testid=cluster-tree]').focus()");
    await driver.pressKeys("\uE011");
    await driver.waitFor(async () => (await focusedRow()) === "Big" && (await inView("Big")));
  });
});
