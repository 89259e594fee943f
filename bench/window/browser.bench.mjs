// The message browser under load, in the real window against the real broker:
// draining a backlog (against kcat reading the same topic), frames while a
// producer writes into a filtered running tab, and a filter toggle.
import { spawn, spawnSync } from "node:child_process";
import { figure, percentile, readBrokerEnv, readFrameGaps, startFrameProbe, startProgram } from "./probes.mjs";
import { BrowserPage, kcat } from "../../tests/e2e/browserPage.mjs";

const BACKLOG = 50000;
const LIVE_RATE = 10000;
const LIVE_SECONDS = 20;
const bootstrap = readBrokerEnv().ORVANE_BROKER_PLAINTEXT;
const topic = `i12-bench-browser-${process.pid}-${Date.now()}`;

// About 1 KB of JSON per message.
const pad = "x".repeat(900);
const jsonLine = (i) => `{"seq":${i},"kind":"${i % 10 === 0 ? "alpha" : "beta"}","amount":${i * 3},"pad":"${pad}"}`;

function drainWithKcat() {
  const t0 = performance.now();
  const r = spawnSync("kcat", ["-b", bootstrap, "-C", "-t", topic, "-o", "beginning", "-c", String(BACKLOG), "-e", "-q", "-f", "%o\n"], {
    maxBuffer: 1 << 26,
    timeout: 300000,
  });
  const seconds = (performance.now() - t0) / 1000;
  if (r.status !== 0) throw new Error(`kcat: ${r.stderr}`);
  return BACKLOG / seconds;
}

// Clicks a button and answers the ms until the status counts read `target` (a regexp source).
const clickUntilCounts = `const [buttonText, scope, target, done] = arguments;
  const counts = () => document.querySelector("[data-testid=status-counts]")?.innerText ?? "";
  const button = [...document.querySelectorAll(scope + " button")].find((b) => b.innerText.trim() === buttonText);
  const re = new RegExp(target);
  const t0 = performance.now();
  const check = () => { if (re.test(counts())) { obs.disconnect(); done(performance.now() - t0); return true; } return false; };
  const obs = new MutationObserver(check);
  obs.observe(document.querySelector("[data-testid=topic-browser]"), { subtree: true, childList: true, characterData: true });
  button.click();
  check();`;

// A chip click and the ms until the counts change.
const toggleUntilChange = `const done = arguments[0];
  const el = document.querySelector("[data-testid=status-counts]");
  const before = el.innerText;
  const t0 = performance.now();
  const obs = new MutationObserver(() => { if (el.innerText !== before) { obs.disconnect(); done(performance.now() - t0); } });
  obs.observe(document.querySelector("[data-testid=status-line]"), { subtree: true, childList: true, characterData: true });
  document.querySelector("[data-testid=filter-chip]").click();`;

// Resumes the consumer whenever the buffer limit holds it, so a producer can keep writing.
const autoResume = `window.__autoResume = setInterval(() => {
  const b = [...document.querySelectorAll("[data-testid=paused-banner] button")].find((e) => e.innerText.trim() === "Resume");
  b?.click();
}, 200);`;

function produceAtRate(rate, seconds, from) {
  const child = spawn("kcat", ["-b", bootstrap, "-P", "-t", topic, "-X", "linger.ms=5"], { stdio: ["pipe", "ignore", "inherit"] });
  const perTick = rate / 10;
  let i = from;
  let ticks = 0;
  return new Promise((resolve) => {
    const timer = setInterval(() => {
      const lines = [];
      for (let k = 0; k < perTick; k++) lines.push(jsonLine(i++));
      child.stdin.write(lines.join("\n") + "\n");
      if (++ticks >= seconds * 10) {
        clearInterval(timer);
        child.stdin.end();
        child.on("exit", () => resolve());
      }
    }, 100);
  });
}

const program = await startProgram();
try {
  const { driver } = program;
  const page = new BrowserPage(driver);
  await page.createTopics("Bench", bootstrap, [[topic, 1]]);
  kcat(bootstrap, ["-P", "-t", topic, "-X", "linger.ms=20"], Array.from({ length: BACKLOG }, (_, i) => jsonLine(i)).join("\n") + "\n");

  const kcatRate = drainWithKcat();
  await page.connect("Bench");
  await page.openBrowser(topic);
  await page.clickText("Earliest", "[data-testid=consumer-control-bar]");

  await startFrameProbe(driver);
  const drainMs = await driver.executeAsync(clickUntilCounts, "Start", "[data-testid=consumer-control-bar]", `^${BACKLOG} messages`);
  const drainGaps = await readFrameGaps(driver);
  const browserRate = BACKLOG / (drainMs / 1000);
  figure("browser_drain_msgs_per_s", browserRate);
  figure("kcat_drain_msgs_per_s", kcatRate);
  figure("browser_drain_ratio", browserRate / kcatRate);
  figure("browser_drain_frame_gap_max_ms", Math.max(...drainGaps.slice(1)));

  // One text filter that lets every tenth message through.
  await driver.click(await driver.find("[data-testid=filter-bar-add]"));
  await driver.click(await driver.find("[data-testid=filter-add]"));
  await driver.click(await driver.waitFor(() => driver.find("[data-testid=filter-kind-text]")));
  await page.type("[data-testid=filter-card] [data-testid=condition-value]", "alpha");
  await driver.click(await driver.find("[data-testid=filter-dialog-back]"));
  await page.waitCounts(`Showing ${BACKLOG / 10} of ${BACKLOG} buffered`);

  await driver.execute(autoResume);
  await startFrameProbe(driver);
  await produceAtRate(LIVE_RATE, LIVE_SECONDS, BACKLOG);
  const liveGaps = await readFrameGaps(driver);
  await driver.execute("clearInterval(window.__autoResume)");
  figure("browser_live_frame_p95_ms", percentile(liveGaps.slice(1), 95));

  await page.stop();
  const toggles = [];
  for (let k = 0; k < 4; k++) toggles.push(await driver.executeAsync(toggleUntilChange));
  figure("browser_filter_toggle_ms", Math.max(...toggles));
} finally {
  await program.close();
}
