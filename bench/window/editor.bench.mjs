// The query editor while an inline result streams: keystroke latency in a
// 200-line file at ~500 messages/s, and how often the code lenses redraw.
import { spawn } from "node:child_process";
import { connectCluster, doubleClick, elementId, rowRef } from "../../tests/e2e/treeSteps.mjs";
import { figure, percentile, readBrokerEnv, readFrameGaps, startFrameProbe, startProgram } from "./probes.mjs";

const broker = readBrokerEnv();
if (!broker) {
  console.log("editor bench skipped: ORVANE_BROKER_ENV is not set");
  process.exit(0);
}
const topic = `i16-bench-${process.pid}`;
const RATE = 500;
const KEYSTROKES = 200;

const program = await startProgram();
const { driver } = program;
const exists = (css) => driver.execute("return !!document.querySelector(arguments[0])", css);
let producer = null;
try {
  const saved = await driver.invoke("kafka_save_cluster", {
    name: "bench", bootstrapServers: [broker.ORVANE_BROKER_PLAINTEXT], authMethod: "NONE", authConfig: { type: "None" },
  });
  const clusterId = saved.value.clusterId;

  // A 200-line file: the statement first, then filler the parser reads as comments.
  const lines = [`FROM topic('${topic}') WHERE value CONTAINS 'even'`];
  for (let i = 1; i < 200; i++) lines.push(`-- line ${i}: FROM topic('other-${i}') WHERE value.total > ${i}`);
  const now = new Date().toISOString();
  const file = { id: "qf-bench", clusterId, name: "bench-file", content: lines.join("\n"), createdAt: now, updatedAt: now };
  await driver.execute("localStorage.setItem('kafka-query-files-' + arguments[0], JSON.stringify([arguments[1]])); location.reload();", clusterId, file);
  await driver.waitFor(() => exists("[data-testid=navigator]"), 20000);
  await connectCluster(driver, "bench");
  await driver.invoke("kafka_create_topic", { clusterId, topicName: topic, numPartitions: 1, replicationFactor: 1 });
  await driver.waitFor(async () => (await driver.invoke("kafka_get_topic_details", { clusterId, topicName: topic })).ok);
  await driver.click(elementId(await rowRef(driver, "Query Editor")));
  await doubleClick(driver, await rowRef(driver, "bench-file"));
  await driver.waitFor(() => exists(".codelens-decoration a"), 30000);
  const run = await driver.execute("return [...document.querySelectorAll('.codelens-decoration a')].find((a) => a.textContent === '▶ Run') ?? null");
  await driver.click(elementId(run));
  await driver.waitFor(() => exists("[data-testid=inline-result-live]"), 20000);

  // Type at the end of line 9, below the visible result, never on the running statement.
  await driver.execute("document.querySelector('[data-testid=query-editor-monaco] textarea').focus()");
  await driver.pressKeys("\uE009", "\uE011");
  for (let i = 0; i < 8; i++) await driver.pressKeys("\uE015");
  await driver.pressKeys("\uE010");
  const typeKeys = (count) =>
    driver.executeAsync(`
      const [count, done] = [arguments[0], arguments[arguments.length - 1]];
      const ta = document.querySelector("[data-testid=query-editor-monaco] textarea");
      const afterPaint = () => new Promise((r) => requestAnimationFrame(() => setTimeout(r, 0)));
      const out = [];
      (async () => {
        ta.focus();
        for (let i = 0; i < count; i++) {
          const t0 = performance.now();
          document.execCommand("insertText", false, i % 20 === 19 ? " " : "x");
          await afterPaint();
          out.push(performance.now() - t0);
          await new Promise((r) => setTimeout(r, 30));
        }
        done(out);
      })();`, count);

  // The same typing with nothing streaming, for a side-by-side figure.
  const idle = await typeKeys(KEYSTROKES / 2);

  // ~500 messages a second from an independent producer, for the rest of the run; the
  // editor's consumer is resumed whenever it pauses at its limit.
  producer = spawn("kcat", ["-b", broker.ORVANE_BROKER_PLAINTEXT, "-P", "-t", topic], { stdio: ["pipe", "ignore", "ignore"] });
  let n = 0;
  const feed = setInterval(() => {
    let chunk = "";
    for (let i = 0; i < RATE / 20; i++, n++) chunk += `{"n":${n},"kind":"${n % 2 ? "odd" : "even"}"}\n`;
    producer.stdin.write(chunk);
  }, 50);
  await driver.execute(`
    const consumerId = document.querySelector("[data-testid=inline-result]")?.getAttribute("data-consumer-id");
    window.__benchResume = setInterval(() => window.orvane.invoke("kafka_resume_consuming", { clusterId: arguments[0], consumerId }).catch(() => {}), 1000);`, clusterId);
  await new Promise((r) => setTimeout(r, 2000));

  // Lens redraws: one count per burst of changes to the lens texts.
  const lensRate = await driver.executeAsync(`
    const done = arguments[arguments.length - 1];
    let redraws = 0, pending = false;
    const inLens = (node) => node instanceof Element && (node.closest(".codelens-decoration") || node.querySelector(".codelens-decoration"));
    const obs = new MutationObserver((records) => {
      if (pending || !records.some((r) => inLens(r.target.nodeType === 1 ? r.target : r.target.parentElement) || [...r.addedNodes].some(inLens))) return;
      pending = true;
      queueMicrotask(() => { pending = false; redraws++; });
    });
    obs.observe(document.querySelector("[data-testid=query-editor-monaco]"), { subtree: true, childList: true, characterData: true });
    setTimeout(() => { obs.disconnect(); done(redraws / 5); }, 5000);`);

  await startFrameProbe(driver);
  const gaps = await typeKeys(KEYSTROKES);
  const frames = await readFrameGaps(driver);
  await driver.execute("clearInterval(window.__benchResume)");
  clearInterval(feed);
  const received = await driver.execute("return document.querySelector('[data-testid=inline-result-count]')?.innerText ?? ''");
  figure("editor_keystroke_p95_ms", percentile(gaps, 95));
  figure("editor_keystroke_p50_ms", percentile(gaps, 50));
  figure("editor_keystroke_idle_p95_ms", percentile(idle, 95));
  // What a frame itself takes in this window while typing and streaming: the floor of the figures above.
  figure("editor_frame_gap_p50_ms", percentile(frames, 50));
  figure("editor_lens_refresh_per_s", lensRate);
  console.error(`editor bench: ${n} messages produced; inline result shows ${received.trim()}`);
} finally {
  producer?.stdin.end();
  producer?.kill();
  await program.close();
}
