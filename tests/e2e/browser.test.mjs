import assert from "node:assert/strict";
import { after, before, describe, it } from "node:test";

import { Driver, newProfile, readBrokerEnv, stopDisplay } from "./harness.mjs";
import { BrowserPage, kcat } from "./browserPage.mjs";

// The message browser in the real window, on messages written by an
// independent producer.
const envFile = process.env.ORVANE_BROKER_ENV;

describe("message browser", { skip: envFile ? false : "ORVANE_BROKER_ENV is not set" }, () => {
  let profile;
  let driver;
  let page;
  let clusterId;
  const bootstrap = envFile ? readBrokerEnv().ORVANE_BROKER_PLAINTEXT : "";
  const run = `${process.pid}-${Date.now()}`;
  const mixed = `i12-mixed-${run}`;
  const wide = `i12-wide-${run}`;
  let afterText; // a time between the text messages and the JSON ones

  const produce = (topic, args, input) => kcat(bootstrap, ["-P", "-t", topic, ...args], input);

  before(async () => {
    profile = newProfile();
    driver = await Driver.start(profile);
    await driver.open();
    await driver.setTimeouts(60000);
    page = new BrowserPage(driver);
    clusterId = await page.createTopics("Browser e2e", bootstrap, [[mixed, 1], [wide, 3]]);

    // 100 text lines, then 200 JSON values with keys and headers, a binary value and a tombstone.
    produce(mixed, ["-p", "0"], Array.from({ length: 100 }, (_, i) => `line ${i}`).join("\n") + "\n");
    // A time after the newest text line's own, and the clock past it before the JSON is written.
    const newestText = Number(kcat(bootstrap, ["-C", "-t", mixed, "-p", "0", "-o", "-1", "-e", "-q", "-f", "%T"]));
    afterText = new Date(newestText + 1).toISOString();
    await driver.waitFor(() => Date.now() > newestText + 1, 5000);
    const json = Array.from({ length: 200 }, (_, i) => `k${i}|{"n":${i},"id":9007199254740993,"price":1.50}`).join("\n") + "\n";
    produce(mixed, ["-p", "0", "-K", "|", "-H", "trace=abc", "-H", "flag=true"], json);
    produce(mixed, ["-p", "0", "-D", "\u0001"], Buffer.from([0xff, 0xfe, 0x00, 0x41]));
    produce(mixed, ["-p", "0", "-K", "|", "-Z"], "gone|\n");
    for (const [p, n] of [[0, 1000], [1, 1000], [2, 500]]) {
      produce(wide, ["-p", String(p)], Array.from({ length: n }, (_, i) => `{"p":${p},"i":${i}}`).join("\n") + "\n");
    }

    await page.connect("Browser e2e");
    // Record what the page copies and which consumer last delivered each topic.
    await driver.execute(`
      window.__copied = [];
      Object.defineProperty(navigator, "clipboard", { configurable: true, value: { writeText: (t) => (window.__copied.push(t), Promise.resolve()) } });
      window.__consumerOf = {};
      window.orvane.listen("kafka-messages-batch", (p) => { window.__consumerOf[p.messages[0].topic] = p.consumerId; });`);
  });

  after(async () => {
    await driver?.quit();
    profile?.remove();
    stopDisplay();
  });

  const rowOffsets = () => driver.execute("return [...document.querySelectorAll('[data-testid=message-row]')].map((r) => Number(r.dataset.offset))");
  const rowText = (offset) => page.textOf(`[data-testid=message-row][data-offset="${offset}"]`);
  const lastCopied = () => driver.execute("return window.__copied[window.__copied.length - 1] ?? null");

  it("reads a topic from Earliest newest first, with exact numbers and headers as written", async () => {
    await page.openBrowser(mixed);
    await page.start("Earliest");
    await page.waitCounts("302 messages");
    assert.match(await page.statusLine(), /LIVE/);
    await driver.waitFor(async () => (await rowOffsets()).length >= 4).catch(async (e) => {
      if (process.env.ORVANE_E2E_SHOTS) (await import("node:fs")).writeFileSync(`${process.env.ORVANE_E2E_SHOTS}/browser.png`, await driver.screenshot());
      throw e;
    });
    assert.deepEqual((await rowOffsets()).slice(0, 4), [301, 300, 299, 298]);
    assert.match(await rowText(301), /\(empty\)/);
    assert.match(await rowText(299), /k199.*JSON.*H:2.*\{"n":199,"id":9007199254740993/s);

    // Expand the last JSON row: pretty, exact; copy both forms.
    await driver.click(await driver.find('[data-testid=message-row][data-offset="299"] > div'));
    const expanded = await page.textOf("[data-testid=expanded-value]");
    assert.equal(expanded, '{\n  "n": 199,\n  "id": 9007199254740993,\n  "price": 1.50\n}');
    assert.deepEqual(
      await driver.execute("return [...document.querySelectorAll('[data-testid=header-chip]')].map((e) => e.innerText)"),
      ["trace=abc", "flag=true"],
    );
    // The copy buttons show while the pointer is over the value.
    await page.pointer(await driver.execute("return document.querySelector('[data-testid=expanded-value]')"), 0);
    if (process.env.ORVANE_E2E_SHOTS) (await import("node:fs")).writeFileSync(`${process.env.ORVANE_E2E_SHOTS}/browser.png`, await driver.screenshot());
    await page.clickText("Formatted", "[data-testid=expanded-row]");
    assert.equal(await lastCopied(), expanded);
    await page.clickText("Original", "[data-testid=expanded-row]");
    assert.equal(await lastCopied(), '{"n":199,"id":9007199254740993,"price":1.50}');

    // The details dialog shows the value exactly and each header as written.
    await page.clickText("Details", "[data-testid=expanded-row]");
    await driver.waitFor(() => page.exists("[data-testid=details-value]"));
    assert.equal(await page.textOf("[data-testid=details-value]"), expanded);
    await page.clickText("Headers (2)", "[data-testid=message-details]");
    assert.match(await page.textOf("[data-testid=details-headers]"), /trace\s+abc[\s\S]*flag\s+true/);
    await page.clickText("Copy Value", "[data-testid=message-details]");
    assert.equal(await lastCopied(), '{"n":199,"id":9007199254740993,"price":1.50}');
    await driver.pressKeys("\uE00C");
    await driver.waitFor(async () => !(await page.exists("[data-testid=message-details]")));

    // The binary value travels as Base64.
    assert.match(await rowText(300), /\/\/4AQQ==/);
  });

  it("starts at Latest and shows a message produced afterwards, and starts at a timestamp", async () => {
    await page.stop();
    await page.clickText("Clear", "[data-testid=status-line]");
    await page.start("Latest");
    assert.equal(await page.counts(), "0 messages");
    assert.match(await page.textOf("[data-testid=browser-empty]"), /Waiting for messages/, await page.textOf("[data-testid=topic-browser]"));
    // Live means the consumer stands at the topic's end: what is written now is read.
    produce(mixed, ["-p", "0", "-K", "|"], "live|arrived\n");
    await page.waitCounts("1 messages", 20000);
    // The list draws its rows once it has measured itself.
    assert.match(await driver.waitFor(() => rowText(302)), /live.*arrived/s);

    await page.stop();
    await page.clickText("Timestamp", "[data-testid=consumer-control-bar]");
    await page.type("[aria-label='Start timestamp']", afterText);
    await page.clickText("Start", "[data-testid=consumer-control-bar]");
    // 200 JSON, the binary value, the tombstone and the live message.
    await page.waitCounts("203 messages");
    await page.stop();
  });

  it("reads chosen partitions, pauses at Max and resumes", async () => {
    await page.openBrowser(wide);
    await driver.waitFor(() => page.exists("[data-testid=partition-button]"), 20000);
    await driver.click(await driver.find("[data-testid=partition-button]"));
    await page.clickText("2", "[data-testid=partition-chooser]");
    assert.match(await page.textOf("[data-testid=partition-button]"), /P: 2/);
    await page.start("Earliest");
    await page.waitCounts("500 messages");
    await page.stop();

    await page.clickText("All", "[data-testid=partition-chooser]");
    await page.type("[aria-label=Max]", "1000");
    await page.start("Earliest");
    await page.waitCounts("1000 messages");
    await driver.waitFor(() => page.exists("[data-testid=paused-banner]"), 30000).catch(async (e) => {
      throw new Error(`${e.message}: ${await page.statusLine()}`);
    });
    assert.match(await page.statusLine(), /PAUSED/);
    assert.match(await page.textOf("[data-testid=paused-banner]"), /Consumer paused\s*Buffer limit reached \(1000 messages\)/);
    await page.clickText("Resume", "[data-testid=paused-banner]");
    await page.waitCounts(/^1000 messages \(2,?000 total received\)$/);
    await driver.waitFor(() => page.exists("[data-testid=paused-banner]"), 60000);
  });

  it("asks before closing a running tab and stops the consumer of a tab closed while hidden", async () => {
    const consumerId = await driver.execute("return window.__consumerOf[arguments[0]]", wide);
    // Another browser tab becomes the shown one; the running one is hidden.
    await page.openBrowser(mixed);
    await driver.execute("document.querySelector(arguments[0]).click()", `[data-testid=tab-bar] button[aria-label="Close ${wide}"]`);
    await driver.waitFor(() => page.exists("[data-testid=close-tab-confirm]"));
    assert.match(await page.textOf("[data-testid=close-tab-confirm]"), new RegExp(`Tab "${wide}" has an active consumer`));
    await page.clickText("Close", "[data-testid=close-tab-confirm]");
    await driver.waitFor(async () => !(await page.exists(`[data-testid=tab-bar] button[aria-label="Close ${wide}"]`)));
    await driver.waitFor(async () => !(await driver.invoke("kafka_resume_consuming", { clusterId, consumerId })).ok, 10000);
  });

  it("closes the details dialog on Escape, on a click outside and on its close button", async () => {
    await page.openBrowser(mixed);
    await page.start("Earliest");
    const dialog = "[data-testid=message-details]";
    const openDetails = async () => {
      const row = await driver.waitFor(() => driver.execute("return document.querySelector('[data-testid=message-row][data-offset=\"299\"] > div')"), 30000);
      if (!(await page.exists("[data-testid=expanded-row]"))) await driver.click(Object.values(row)[0]);
      await page.clickText("Details", "[data-testid=expanded-row]");
      // Open and drawn in full: the opening motion is over.
      await driver.waitFor(() => driver.execute("const e = document.querySelector(arguments[0]); return !!e && !e.hasAttribute('data-starting-style') && getComputedStyle(e).opacity === '1'", dialog));
    };
    // Times, in the page, from the key or pointer press to the first frame in which
    // the dialog is no longer fully drawn and to the frame in which it is gone.
    const armTimer = () =>
      driver.execute(`
        const t = (window.__closeTiming = { start: null, fading: null, gone: null });
        const stop = new AbortController();
        const mark = (e) => { if (t.start === null && (e.type === "pointerdown" || e.key === "Escape")) t.start = performance.now(); };
        for (const type of ["keydown", "pointerdown"]) window.addEventListener(type, mark, { capture: true, signal: stop.signal });
        const frame = () => {
          const el = document.querySelector(arguments[0]);
          const now = performance.now();
          if (t.start !== null && t.fading === null && (!el || getComputedStyle(el).opacity !== "1")) t.fading = now;
          if (t.start !== null && !el) {
            t.gone = now;
            stop.abort();
          } else requestAnimationFrame(frame);
        };
        requestAnimationFrame(frame);`, dialog);
    const closedAfter = async (how) => {
      const t = await driver.waitFor(() => driver.execute("const t = window.__closeTiming; return t.gone !== null ? t : null"), 10000);
      console.log(`details dialog closed by ${how}: no longer fully drawn after ${(t.fading - t.start).toFixed(0)} ms, gone after ${(t.gone - t.start).toFixed(0)} ms`);
    };

    const closeByEscape = async (how) => {
      await openDetails();
      await armTimer();
      await driver.pressKeys("\uE00C");
      await closedAfter(how);
    };

    // The window's first motion of a dialog may pay a one-off cost of the display
    // stack (its first shaders), whichever way the dialog closes: so Escape twice.
    await closeByEscape("Escape");

    await openDetails();
    const outside = await driver.execute("const r = document.querySelector(arguments[0]).getBoundingClientRect(); return { x: Math.round(r.left / 2), y: Math.round(r.top + r.height / 2) }", dialog);
    await armTimer();
    await driver.request("POST", driver.s("/actions"), {
      actions: [{ type: "pointer", id: "mouse", parameters: { pointerType: "mouse" }, actions: [{ type: "pointerMove", origin: "viewport", ...outside }, { type: "pointerDown", button: 0 }, { type: "pointerUp", button: 0 }] }],
    });
    await driver.request("DELETE", driver.s("/actions"));
    await closedAfter("a click outside");

    await openDetails();
    await armTimer();
    await page.pointer(await driver.execute("return document.querySelector(arguments[0] + ' [data-slot=dialog-close]')", dialog), 1);
    await closedAfter("its close button");
    await closeByEscape("Escape, again");
    await page.stop();
  });
});
