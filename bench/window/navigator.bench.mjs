// The navigator on clusters of 3,000 and 20,000 topics, in the real window: the
// time from a click on "Topics" to its first rows drawn, and the longest frame
// gap during that expand and a Refresh of the panel.
import { spawnSync } from "node:child_process";
import { rmSync } from "node:fs";
import { tmpdir } from "node:os";
import { join } from "node:path";
import { createTopics, deleteTopics } from "../../tests/e2e/manyTopics.mjs";
import { stopDisplay } from "../../tests/e2e/harness.mjs";
import { figure, readBrokerEnv, readFrameGaps, startFrameProbe, startProgram } from "./probes.mjs";

// Names of this run's own, so topics of an earlier run still being deleted are not in the way.
const PREFIX = `navbench-${process.pid}-`;
const broker = readBrokerEnv();
if (!broker) throw new Error("ORVANE_BROKER_ENV is not set");

// Clicks "Topics" inside the page and answers the milliseconds until its first rows are drawn.
const EXPAND = `
  const done = arguments[arguments.length - 1];
  const row = document.querySelector('[data-node-id$=":topics"] [data-testid=tree-row]');
  const drawn = () => !!document.querySelector('[data-node-type=topic]');
  const t0 = performance.now();
  row.click();
  const poll = () => (drawn() ? requestAnimationFrame(() => done(performance.now() - t0)) : requestAnimationFrame(poll));
  poll();`;

// Clicks the panel's Refresh and waits until the cluster row is no longer loading.
const REFRESH = `
  const done = arguments[arguments.length - 1];
  document.querySelector('[data-testid=navigator-refresh]').click();
  const row = document.querySelector('[data-node-type=cluster]');
  let seen = false;
  const poll = () => {
    const busy = row.getAttribute('aria-busy') === 'true';
    seen ||= busy;
    if (seen && !busy) setTimeout(done, 300);
    else requestAnimationFrame(poll);
  };
  poll();
  setTimeout(done, 60000);`;

async function measure(broker, count) {
  const program = await startProgram();
  const { driver } = program;
  try {
    const saved = await driver.invoke("kafka_save_cluster", {
      name: "Bench",
      bootstrapServers: [broker.ORVANE_BROKER_PLAINTEXT],
      authMethod: "NONE",
      authConfig: { type: "None" },
    });
    if (!saved.ok) throw new Error(JSON.stringify(saved));
    // The page reads the saved cluster at start; the marker tells the old page from the new one.
    await driver.execute("window.__beforeReload = true; location.reload()");
    // Connects by a double-click on the cluster row, once the reloaded page shows it.
    const connect = `
      const row = document.querySelector('[data-node-type=cluster] [data-testid=tree-row]');
      if (window.__beforeReload || !row) return false;
      row.dispatchEvent(new MouseEvent('dblclick', { bubbles: true, detail: 2 }));
      return true;`;
    await driver.waitFor(() => driver.execute(connect), 30000);
    await driver.waitFor(() => driver.execute("return !!document.querySelector('[data-node-id$=\":topics\"]')"), 60000);

    await startFrameProbe(driver);
    const expandMs = await driver.executeAsync(EXPAND);
    await driver.executeAsync(REFRESH);
    const gaps = await readFrameGaps(driver);
    figure(`navigator_expand_ms_${count}`, expandMs);
    figure(count === 3000 ? "navigator_frame_gap_max_ms" : `navigator_frame_gap_max_ms_${count}`, Math.max(...gaps));
  } finally {
    // The display stays for the next program; it goes at the end.
    await driver.quit();
    program.profile.remove();
  }
}

// 3,000 topics on the run's broker, removed again afterwards.
try {
  createTopics(broker.ORVANE_BROKER_PLAINTEXT, PREFIX, 3000);
  await measure(broker, 3000);
} finally {
  deleteTopics(broker.ORVANE_BROKER_PLAINTEXT, PREFIX);
}

// 20,000 topics outgrow the test broker's usual heap: they get a broker of their own.
const script = join(import.meta.dirname, "../../scripts/kafka/broker.sh");
const dir = join(tmpdir(), `orvane-nav-bench-${process.pid}`);
try {
  const started = spawnSync(script, ["start", "--dir", dir], { encoding: "utf8", env: { ...process.env, ORVANE_BROKER_HEAP: "3g" } });
  if (started.status !== 0) throw new Error(`its broker did not start: ${started.stderr.trim().split("\n").at(-1)}`);
  const big = readBrokerEnv(started.stdout.trim());
  createTopics(big.ORVANE_BROKER_PLAINTEXT, PREFIX, 20000);
  await measure(big, 20000);
} catch (e) {
  console.error(`navigator: no figures for 20000 topics: ${e.message}`);
} finally {
  spawnSync(script, ["stop", "--dir", dir], { stdio: "ignore" });
  rmSync(dir, { recursive: true, force: true });
  stopDisplay();
}
