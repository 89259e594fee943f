// Exports of 50,000 held messages and filter keystrokes over them, measured in
// the real window against the real broker.
import { spawnSync } from "node:child_process";
import { mkdtempSync, rmSync, statSync } from "node:fs";
import { tmpdir } from "node:os";
import { join } from "node:path";

import { figure, percentile, readBrokerEnv, readFrameGaps, startFrameProbe, startProgram } from "./probes.mjs";

const COUNT = 50000;
const TYPED = "qwertyuiop";
const ELEMENT = "element-6066-11e4-a52e-4f735466cecf";

// About 1 KB each. Message i carries the first i % 11 letters of TYPED in the
// first member, the last member and a list element, so that every typed letter
// changes the filtered count; nothing else holds those letters.
function fixtureLines() {
  const lines = [];
  for (let i = 0; i < COUNT; i++) {
    const tok = TYPED.slice(0, i % 11);
    const members = [];
    for (let m = 0; m < 30; m++) members.push(`"m${String(m).padStart(2, "0")}":"${"x".repeat(18)}${i % 1000}"`);
    const list = [];
    for (let k = 0; k < 10; k++) list.push(`{"tag":"${k === 7 ? tok : "n"}","n":${k}}`);
    lines.push(`k${i}\t{"first":"${tok}",${members.join(",")},"list":[${list.join(",")}],"last":"${tok}"}`);
  }
  return lines.join("\n") + "\n";
}

const broker = readBrokerEnv();
const bootstrap = broker.ORVANE_BROKER_PLAINTEXT;
const work = mkdtempSync(join(tmpdir(), "i13-bench-"));
const savePath = join(work, "export.out");
process.env.ORVANE_E2E_SAVE_PATH = savePath;
const topic = `i13-bench-export-${process.pid}-${Date.now()}`;

const program = await startProgram();
const { driver } = program;
try {
  const exists = (css) => driver.execute("return !!document.querySelector(arguments[0])", css);
  const textOf = (css) => driver.execute("const e = document.querySelector(arguments[0]); return e ? e.innerText.trim() : null;", css);
  const scriptClick = (css, text) =>
    driver.waitFor(() =>
      driver.execute(
        "const e = [...document.querySelectorAll(arguments[0])].find((e) => arguments[1] === null || e.innerText.trim() === arguments[1]); if (!e || e.disabled) return false; e.click(); return true;",
        css,
        text ?? null,
      ),
    );
  const pointer = (ref, clicks, button = 0) => driver.pointer(ref, clicks, button, { reveal: true });
  const row = (name) =>
    driver.waitFor(
      () =>
        driver.execute(
          "return [...document.querySelectorAll('[data-testid=tree-row]')].find((r) => r.querySelector('[data-testid=tree-node-name]')?.textContent === arguments[0]) ?? null",
          name,
        ),
      60000,
    );

  await driver.waitFor(() => exists("[data-testid=navigator]"), 30000);
  const saved = await driver.invoke("kafka_save_cluster", { name: "bench", bootstrapServers: [bootstrap], authMethod: "NONE", authConfig: { type: "None" } });
  const clusterId = saved.value.clusterId;
  await driver.invoke("kafka_connect", { clusterId });
  await driver.invoke("kafka_create_topic", { clusterId, topicName: topic, numPartitions: 1, replicationFactor: 1 });
  await driver.waitFor(async () => (await driver.invoke("kafka_get_topic_details", { clusterId, topicName: topic })).ok, 30000);
  const produced = spawnSync("kcat", ["-P", "-b", bootstrap, "-t", topic, "-p", "0", "-K", "\t", "-z", "lz4"], {
    input: fixtureLines(),
    maxBuffer: 1 << 30,
    timeout: 300000,
  });
  if (produced.status !== 0) throw new Error(`kcat: ${produced.stderr}`);
  await driver.invoke("kafka_disconnect", { clusterId });

  await driver.execute("location.reload()");
  await driver.waitFor(() => exists("[data-testid=navigator]"), 30000);
  await pointer(await row("bench"), 2);
  await driver.waitFor(() => exists("[data-testid=cluster-block][data-status=connected]"), 60000);
  await pointer(await row("Topics"), 1);
  await pointer(await row(topic), 1, 2);
  await scriptClick("[data-testid=tree-menu-browse]");
  await driver.waitFor(() => exists("[data-testid=topic-browser]"), 30000);
  await scriptClick("[data-testid=consumer-control-bar] button", "Earliest");
  await scriptClick("[data-testid=consumer-control-bar] button", "Start");
  await driver.waitFor(async () => (await textOf("[data-testid=status-counts]")) === `${COUNT} messages`, 300000);

  // From the click on a format to the export button coming back after the write.
  const exportScript = `const [label, done] = [arguments[0], arguments[arguments.length - 1]];
    const buttons = () => [...document.querySelectorAll("[data-testid=status-line] button")];
    const exportButton = () => buttons().find((b) => b.innerText.trim() === "Export");
    exportButton().click();
    requestAnimationFrame(() => {
      const item = buttons().find((b) => b.innerText.trim() === label);
      const t0 = performance.now();
      item.click();
      let seenBusy = false;
      const poll = () => {
        const b = exportButton();
        if (b && b.disabled) seenBusy = true;
        if (b && !b.disabled && seenBusy) done(performance.now() - t0);
        else setTimeout(poll, 5);
      };
      poll();
    });`;
  for (const [format, label] of [
    ["sql", "SQL Inserts (.sql)"],
    ["csv", "CSV (.csv)"],
    ["jsonl", "JSON Lines (.jsonl)"],
  ]) {
    rmSync(savePath, { force: true });
    if (format === "sql") await startFrameProbe(driver);
    const ms = await driver.executeAsync(exportScript, label);
    if (format === "sql") figure("export_frame_gap_max_ms", Math.max(...(await readFrameGaps(driver))));
    figure(`export_${format}_50k_s`, ms / 1000);
    figure(`export_${format}_50k_bytes`, statSync(savePath).size);
  }

  // Keystroke to the first frame after the status line changed.
  await driver.execute(`
    window.__lat = [];
    document.addEventListener("keydown", () => { window.__t0 = performance.now(); window.__pending = true; }, true);
    new MutationObserver(() => {
      if (!window.__pending) return;
      window.__pending = false;
      const t0 = window.__t0;
      requestAnimationFrame(() => window.__lat.push(performance.now() - t0));
    }).observe(document.querySelector("[data-testid=status-line]"), { subtree: true, childList: true, characterData: true });`);
  const keyboard = (value) =>
    driver.request("POST", driver.s("/actions"), {
      actions: [{ type: "key", id: "keyboard", actions: [{ type: "keyDown", value }, { type: "keyUp", value }] }],
    });
  const cases = [
    ["text", "text", null, ""],
    ["regex", "text", "regex", ""],
    ["jsonpath_first", "jsonPath", null, "value.first STARTS_WITH ''"],
    ["jsonpath_last", "jsonPath", null, "value.last STARTS_WITH ''"],
    ["jsonpath_list", "jsonPath", null, "value.list.7.tag STARTS_WITH ''"],
  ];
  await scriptClick("[data-testid=filter-bar-add]");
  for (const [name, kind, operator, start] of cases) {
    if (await exists("[data-testid=filter-clear-all]")) await scriptClick("[data-testid=filter-clear-all]");
    await scriptClick("[data-testid=filter-add]");
    await scriptClick(`[data-testid=filter-kind-${kind}]`);
    if (operator) {
      await scriptClick("[data-testid=operator-select]");
      await scriptClick(`[data-testid=operator-${operator}]`);
    }
    await driver.execute(
      `const el = document.querySelector("[data-testid=condition-value]");
       Object.getOwnPropertyDescriptor(HTMLInputElement.prototype, "value").set.call(el, arguments[0]);
       el.dispatchEvent(new Event("input", { bubbles: true }));
       el.focus();
       const at = Math.max(0, arguments[0].length - 1);
       el.setSelectionRange(at, at);`,
      start,
    );
    await new Promise((r) => setTimeout(r, 500));
    const el = await driver.find("[data-testid=condition-value]");
    await driver.click(el).catch(() => {});
    await driver.execute("const el = document.querySelector('[data-testid=condition-value]'); const at = Math.max(0, el.value.length - (arguments[0] ? 1 : 0)); el.setSelectionRange(at, at);", start !== "");
    await driver.execute("window.__lat = [];");
    let missed = 0;
    for (const ch of TYPED) {
      const before = await driver.execute("return window.__lat.length");
      await keyboard(ch);
      await driver.waitFor(async () => (await driver.execute("return window.__lat.length")) > before, 5000).catch(() => missed++);
    }
    const lat = await driver.execute("return window.__lat");
    const typed = await driver.execute("return document.querySelector('[data-testid=condition-value]').value");
    figure(`filter_keystroke_p95_ms_${name}`, percentile(lat, 95));
    if (process.env.I13_DEBUG) console.error(name, lat.map(Math.round).join(" "));
    if (missed > 0 || !typed.includes(TYPED)) console.error(`${name}: ${missed} keys without a status change; box reads ${JSON.stringify(typed)}`);
  }
  // The topic holds 60 MB of the shared broker.
  await driver.invoke("kafka_delete_topic", { clusterId, topicName: topic });
} finally {
  await program.close();
  rmSync(work, { recursive: true, force: true });
}
