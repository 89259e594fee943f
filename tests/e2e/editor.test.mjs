import assert from "node:assert/strict";
import { spawnSync } from "node:child_process";
import { after, before, describe, it } from "node:test";

import { Driver, newProfile, readBrokerEnv, stopDisplay } from "./harness.mjs";
import { connectCluster, doubleClick, elementId, rowRef as treeRow } from "./treeSteps.mjs";

// The query editor in the real window against the real broker: completion,
// auto-save, markers, runs with inline results, the keyboard, alerts and a
// restart. One program start; the journeys build on each other.

const broker = readBrokerEnv();
const ESC = "\uE00C";
const ENTER = "\uE007";
const CTRL = "\uE009";

describe("the query editor", { skip: broker ? false : "ORVANE_BROKER_ENV is not set" }, () => {
  let profile;
  let driver;
  let clusterId;
  let fileId;
  const topic = `i16-orders-${process.pid}`;

  const idOf = elementId;
  const exists = (css) => driver.execute("return !!document.querySelector(arguments[0])", css);
  const textOf = (css) => driver.execute("const e = document.querySelector(arguments[0]); return e ? e.innerText : null;", css);
  const click = async (css) => driver.click(await driver.waitFor(() => driver.find(css)));
  const rowRef = (name) => treeRow(driver, name);
  const doubleClickRow = async (name) => doubleClick(driver, await rowRef(name));

  // Typing goes through the editor's own text area, one character at a time, as the keyboard does.
  const typeText = async (text) => {
    for (const ch of text) {
      await driver.execute(
        `const ta = document.querySelector('[data-testid=query-editor-monaco] textarea');
         ta.focus(); document.execCommand('insertText', false, arguments[0]);`,
        ch,
      );
    }
  };
  const focusEditor = () => driver.execute("document.querySelector('[data-testid=query-editor-monaco] textarea').focus()");
  const editorText = () =>
    driver.execute(
      "return [...document.querySelectorAll('[data-testid=query-editor-monaco] .view-line')].sort((a, b) => parseFloat(a.style.top) - parseFloat(b.style.top)).map((l) => l.innerText.replace(/\\u00a0/g, ' ')).join('\\n')",
    );
  const storedFiles = () => driver.execute("return JSON.parse(localStorage.getItem('kafka-query-files-' + arguments[0]) ?? '[]')", clusterId);
  const storedContent = async () => (await storedFiles()).find((f) => f.id === fileId)?.content;
  const lensTitles = () => driver.execute("return [...document.querySelectorAll('.codelens-decoration a')].map((a) => a.textContent)");
  const clickLens = (title) => driver.clickLens(title);
  const waitLens = (pred, timeout = 20000) =>
    driver.waitFor(async () => {
      const titles = await lensTitles();
      return pred(titles) ? titles : null;
    }, timeout);
  const replaceAll = async (text) => {
    await focusEditor();
    await driver.pressKeys(CTRL, "a");
    await driver.pressKeys("\uE017");
    for (const [i, line] of text.split("\n").entries()) {
      if (i > 0) {
        // A newline would accept an open completion item.
        await driver.pressKeys(ESC);
        await driver.pressKeys(ENTER);
      }
      await typeText(line);
    }
    await driver.pressKeys(ESC);
  };
  const kcat = (lines) => {
    const r = spawnSync("kcat", ["-b", broker.ORVANE_BROKER_PLAINTEXT, "-P", "-t", topic], { input: lines.join("\n") + "\n", encoding: "utf8", timeout: 30000 });
    assert.equal(r.status, 0, r.stderr);
  };
  const openLog = async () => {
    if ((await driver.execute("return document.querySelector('[data-testid=activity-log-panel]')?.getAttribute('data-open')")) !== "true") {
      await driver.pressKeys(CTRL, "`");
    }
  };
  // How many entries the log's search finds, read once the panel applied it.
  const logCount = async (text) => {
    await openLog();
    await driver.type("input[aria-label='Log-Einträge durchsuchen']", text);
    const count = await driver.waitFor(() =>
      driver.execute(
        "const p = document.querySelector('[data-testid=activity-log-panel]'); return p?.dataset.search === arguments[0] ? p.querySelector('[data-testid=activity-log-count]').textContent : null;",
        text,
      ),
    );
    return parseInt(count, 10);
  };
  const waitLog = (text) =>
    driver.waitFor(async () => {
      const rows = await driver.execute("return [...document.querySelectorAll('[data-testid=activity-log-row]')].map((r) => r.innerText)");
      return rows.find((r) => r.includes(text));
    }, 20000);

  before(async () => {
    profile = newProfile();
    driver = await Driver.start(profile);
    await driver.open();
    await driver.setTimeouts(30000);
    const saved = await driver.invoke("kafka_save_cluster", {
      name: "i16", bootstrapServers: [broker.ORVANE_BROKER_PLAINTEXT], authMethod: "NONE", authConfig: { type: "None" },
    });
    assert.ok(saved.ok, JSON.stringify(saved));
    clusterId = saved.value.clusterId;
    await driver.execute("location.reload()");
    await driver.waitFor(() => exists("[data-testid=navigator]"), 20000);
    await connectCluster(driver, "i16");
    const created = await driver.invoke("kafka_create_topic", { clusterId, topicName: topic, numPartitions: 1, replicationFactor: 1 });
    assert.ok(created.ok, JSON.stringify(created));
    await driver.waitFor(async () => (await driver.invoke("kafka_get_topic_details", { clusterId, topicName: topic })).ok);
  });

  after(async () => {
    await driver?.quit();
    profile?.remove();
    stopDisplay();
  });

  it("completes, saves after a pause and marks a parse error with its suggestion", async () => {
    await driver.click(idOf(await rowRef("Query Editor")));
    await click("[data-testid=new-query-button]");
    await driver.waitFor(() => exists("[data-testid=query-editor-monaco] .view-lines"), 30000);
    fileId = (await storedFiles())[0].id;

    await focusEditor();
    await driver.pressKeys(CTRL, "a");
    await driver.pressKeys("\uE017");
    await typeText("FROM topic(");
    const items = await driver.waitFor(async () => {
      const labels = await driver.execute(
        "return [...document.querySelectorAll('.suggest-widget .monaco-list-row .label-name')].map((e) => e.textContent)",
      );
      return labels.length ? labels : null;
    });
    assert.deepEqual(items, ["OFFSET earliest", "OFFSET latest", "OFFSET timestamp", "WHERE"]);
    await driver.pressKeys(ESC);
    assert.equal(await exists(".suggest-widget.visible"), false);

    // The icon font comes from the program itself: the window has no network.
    const fonts = await driver.execute("return [...document.fonts].filter((f) => f.family.includes('codicon')).map((f) => f.status)");
    assert.deepEqual(fonts, ["loaded"]);

    await replaceAll(`FROM topic('${topic}') WHERE value CONTAINS 'match'`);
    await driver
      .waitFor(async () => (await storedContent()) === `FROM topic('${topic}') WHERE value CONTAINS 'match'`)
      .catch(async (e) => assert.fail(`${e.message}: stored ${JSON.stringify(await storedContent())}`));

    const first = `FROM topic('${topic}') WHERE value CONTAINS 'match'`;
    await driver.pressKeys(ENTER);
    await typeText("FROM topic('x') WEHRE value = 1");
    await driver.pressKeys(ESC);
    await driver
      .waitFor(async () => (await textOf("[data-testid=query-editor-errors]"))?.trim() === "1")
      .catch(async (e) => assert.fail(`${e.message}: errors ${await textOf("[data-testid=query-editor-errors]")} in ${JSON.stringify(await editorText())}`));
    assert.equal(await driver.execute("return document.querySelector('[data-testid=run-all]')?.disabled ?? null"), true);
    // The marker's hover carries the message and, on its own line, the suggestion.
    // The hover comes after the pointer rests on the mark; a move it missed is made again.
    let hover = null;
    for (let i = 0; i < 10 && !hover; i++) {
      const squiggle = await driver.waitFor(() => driver.execute("return document.querySelector('[data-testid=query-editor-monaco] .squiggly-error')"));
      await driver.request("POST", driver.s("/actions"), {
        actions: [{ type: "pointer", id: "mouse", parameters: { pointerType: "mouse" }, actions: [
          { type: "pointerMove", origin: "viewport", x: 5, y: 5 },
          { type: "pointerMove", origin: squiggle, x: i % 2 ? 3 : -3, y: 0, duration: 100 },
        ] }],
      }).catch(() => {});
      hover = await driver
        .waitFor(async () => {
          const t = await textOf(".monaco-hover");
          return t && t.includes("Did you mean") ? t : null;
        }, 2000)
        .catch(() => null);
    }
    assert.ok(hover, "no hover over the error marker");
    assert.match(hover, /Unexpected token 'WEHRE'\. Did you mean 'WHERE'\?\s*\n\s*Replace 'WEHRE' with 'WHERE'/);
    await driver.request("DELETE", driver.s("/actions"));

    // The header's Undo takes the bad line back out.
    for (let i = 0; i < 40 && (await editorText()) !== first; i++) await click("[data-testid=query-editor] button[aria-label=Undo]");
    assert.equal(await editorText(), first);
    await driver.waitFor(() => exists("[data-testid=query-editor-valid]"));
  });

  it("runs a statement with a live inline result, filters it, and stops and starts on Ctrl+Enter", async () => {
    await openLog();
    await clickLens("▶ Run");
    await waitLog(`Starting query consumer on topic: ${topic}`);
    // Live means the consumer stands at the topic's end: what is written now is read.
    await driver.waitFor(() => exists("[data-testid=inline-result-live]"), 20000);

    kcat([...Array.from({ length: 5 }, (_, i) => `match ${i}`), ...Array.from({ length: 5 }, (_, i) => `other ${i}`)]);
    await driver.waitFor(async () => (await textOf("[data-testid=inline-result-count]"))?.trim() === "5 / 10", 20000);
    await waitLens((t) => t.includes("■ Stop | 10 messages"));
    if (process.env.ORVANE_E2E_SHOTS) (await import("node:fs")).writeFileSync(`${process.env.ORVANE_E2E_SHOTS}/editor-live.png`, await driver.screenshot());

    await focusEditor();
    await driver.pressKeys(CTRL, ENTER);
    await waitLens((t) => t.includes("▶ Run"));
    assert.equal(await exists("[data-testid=inline-result-live]"), false);
    assert.equal((await textOf("[data-testid=inline-result-count]"))?.trim(), "5 / 10");

    await click("[data-testid=inline-result] [aria-label='Clear messages']");
    await driver.waitFor(async () => !(await exists("[data-testid=inline-result]")));

    await focusEditor();
    await driver.pressKeys(CTRL, ENTER);
    await waitLens((t) => t.some((x) => x.startsWith("■ Stop")));
    await driver.waitFor(() => exists("[data-testid=inline-result-live]"), 20000);
  });

  it("keeps consumers running when Escape closes a dialog, and stops them on Escape in the editor", async () => {
    // A stop logs its start in the key's own handling, so a count taken after the key tells.
    const stops = `Stopping consumer on topic: ${topic}`;
    const stopsBefore = await logCount(stops);
    await click("[data-testid=open-settings]");
    await driver.waitFor(() => exists("[data-testid=settings-dialog]"));
    await driver.pressKeys(ESC);
    await driver.waitFor(async () => !(await exists("[data-testid=settings-dialog]")));
    assert.equal(await logCount(stops), stopsBefore, "the dialog's Escape stopped the query");
    assert.ok((await lensTitles()).some((x) => x.startsWith("■ Stop")), "the dialog's Escape stopped the query");
    await logCount("");

    await focusEditor();
    await driver.pressKeys(ESC);
    await waitLens((t) => t.includes("▶ Run"));
  });

  it("saves on a tab close within the auto-save delay, takes ALERT statements over and keeps the file over a restart", async () => {
    await focusEditor();
    await driver.pressKeys(CTRL, "\uE010");
    await driver.pressKeys(ENTER);
    await typeText("ALERT 'i16-big' FROM topic('i16-alerts') WHERE value CONTAINS 'big'");
    await driver.pressKeys(ESC);
    // Closed at once: no 500 ms pause before the editor unmounts.
    await click("[data-testid=tab] button[aria-label^='Close']");
    await driver.waitFor(async () => !(await exists("[data-testid=query-editor]")));
    const expected = `FROM topic('${topic}') WHERE value CONTAINS 'match'\nALERT 'i16-big' FROM topic('i16-alerts') WHERE value CONTAINS 'big'`;
    assert.equal(await storedContent(), expected);
    const alerts = await driver.execute("return JSON.parse(localStorage.getItem('kafka-alert-definitions-' + arguments[0]) ?? '[]')", clusterId);
    assert.deepEqual(alerts.map((a) => [a.name, a.topicName, a.sourceQueryFileId]), [["i16-big", "i16-alerts", fileId]]);

    await driver.close();
    await driver.open();
    await driver.setTimeouts(30000);
    await driver.waitFor(() => exists("[data-testid=navigator]"), 20000);
    await connectCluster(driver, "i16");
    await driver.click(idOf(await rowRef("Query Editor")));
    await doubleClickRow("query-1");
    await driver.waitFor(async () => (await editorText()) === expected, 20000);
    await waitLens((t) => t.join() === "▶ Run,▶ Activate");
  });

  describe("completion order, lens counts and signs, and the result box's width", () => {
    const live = `lens-live-${process.pid}`;
    const paused = `lens-paused-${process.pid}`;
    const countOf = (titles) => {
      const m = titles.map((t) => /^■ Stop \| (\d+) messages?$/.exec(t)).find(Boolean);
      return m ? Number(m[1]) : null;
    };
    const createTopic = async (name) => {
      const created = await driver.invoke("kafka_create_topic", { clusterId, topicName: name, numPartitions: 1, replicationFactor: 1 });
      assert.ok(created.ok, JSON.stringify(created));
      await driver.waitFor(async () => (await driver.invoke("kafka_get_topic_details", { clusterId, topicName: name })).ok);
    };

    it("offers the condition items after WHERE in the order of the language", async () => {
      if (!(await exists("[data-testid=new-query-button]"))) await driver.click(idOf(await rowRef("Query Editor")));
      const before = (await storedFiles()).length;
      await click("[data-testid=new-query-button]");
      await driver.waitFor(async () => (await storedFiles()).length === before + 1);
      const newId = (await storedFiles()).at(-1).id;
      await driver.waitFor(() => exists(`[data-testid=query-editor][data-editor-key='${clusterId}:${newId}'] .view-lines`), 30000);

      await replaceAll("FROM topic('x') WHERE");
      await typeText(" ");
      const rows = await driver.waitFor(async () => {
        const labels = await driver.execute(
          `return [...document.querySelectorAll('.suggest-widget.visible .monaco-list-row')]
             .sort((a, b) => Number(a.dataset.index) - Number(b.dataset.index))
             .map((r) => r.querySelector('.label-name')?.textContent)`,
        );
        return labels.length === 10 ? labels : null;
      });
      assert.deepEqual(rows, ["value", "key", "partition", "offset", "AND", "OR", "NOT", "CONTAINS", "STARTS_WITH", "ENDS_WITH"]);
      await driver.pressKeys(ESC);
    });

    it("follows a running query's count in its lens while messages stream in", async () => {
      await createTopic(live);
      await replaceAll(`FROM topic('${live}')`);
      await clickLens("▶ Run");
      await waitLens((t) => t.some((x) => x.startsWith("■ Stop")));
      // About fifty messages a second, published by the program itself: the page's counts
      // change several times between two lens redraws.
      await driver.execute(
        `window.lensFeedSent = 0;
         window.lensFeed = setInterval(() => {
           window.lensFeedSent++;
           window.orvane.invoke('kafka_publish_message', { clusterId: arguments[0], request: { topicName: arguments[1], value: 'tick', headers: [] } });
         }, 20);`,
        clusterId,
        live,
      );
      try {
        const stuck = (seen) => async () =>
          assert.fail(`the lens stayed at ${seen} while ${await driver.execute("return window.lensFeedSent")} messages went out: ${JSON.stringify(await lensTitles())}`);
        let seen = countOf(await waitLens((t) => countOf(t) !== null, 10000).catch(stuck(0)));
        for (let i = 0; i < 3; i++) {
          seen = countOf(await waitLens((t) => (countOf(t) ?? 0) > seen, 5000).catch(stuck(seen)));
        }
      } finally {
        await driver.execute("clearInterval(window.lensFeed)");
      }
      await clickLens("■ Stop");
      await waitLens((t) => t.includes("▶ Run"));
      await click("[data-testid=inline-result] [aria-label='Clear messages']");
      await driver.waitFor(async () => !(await exists("[data-testid=inline-result]")));
    });

    it("draws every sign of a paused query's lenses with a glyph of the window's fonts", async () => {
      await createTopic(paused);
      const r = spawnSync("kcat", ["-b", broker.ORVANE_BROKER_PLAINTEXT, "-P", "-t", paused], {
        input: Array.from({ length: 1100 }, (_, i) => `m ${i}`).join("\n") + "\n",
        encoding: "utf8",
        timeout: 30000,
      });
      assert.equal(r.status, 0, r.stderr);
      await replaceAll(`FROM topic('${paused}') OFFSET earliest`);
      await clickLens("▶ Run");
      // The consumer pauses itself at its buffer limit of 1000 messages.
      const titles = await waitLens((t) => t.includes("■ Stop | 1000 messages") && t.some((x) => x.includes("Paused")), 30000);

      // A sign the fonts lack is drawn as the same box as any unassigned code point.
      const signs = await driver.execute(`
        const lens = document.querySelector('.codelens-decoration a');
        const texts = [...document.querySelectorAll('.codelens-decoration a, [data-testid=inline-result] span')].map((e) => e.textContent);
        const signs = [...new Set(texts.join('').replace(/[\\x00-\\x7f]/g, ''))];
        const family = getComputedStyle(lens).fontFamily;
        const draw = (ch) => {
          const c = document.createElement('canvas');
          c.width = c.height = 80;
          const g = c.getContext('2d');
          g.font = '40px ' + family;
          g.fillText(ch, 10, 60);
          return g.getImageData(0, 0, 80, 80).data.join();
        };
        const box = draw('\\u0378');
        return { family, calibrated: draw('\\u0379') === box && draw('\\u{10FFFD}') === box, missing: signs.filter((s) => draw(s) === box), signs };
      `);
      assert.ok(signs.calibrated, "two unassigned code points are not drawn alike");
      assert.deepEqual(signs.missing, [], `no glyph in ${signs.family}`);
      assert.deepEqual(signs.signs.sort(), ["■", "▶", "❚"].sort(), JSON.stringify(signs));
      assert.ok(titles.includes("❚❚ Paused | ▶ Resume"), JSON.stringify(titles));
    });

    it("ends the inline result at the editor's content, clear of the minimap, also when the help panel narrows it", async () => {
      await driver.waitFor(() => exists("[data-testid=inline-result] [data-testid=inline-result-entry]"), 20000);
      const measure = () =>
        driver.execute(`
          const root = document.querySelector('[data-testid=query-editor-monaco]');
          const rect = (e) => e.getBoundingClientRect();
          return {
            minimap: rect(root.querySelector('.minimap')).left,
            lines: rect(root.querySelector('.lines-content')).left,
            zones: [...root.querySelectorAll('.inline-result-zone-container')].map((z) => [rect(z).right, rect(z.querySelector('[data-testid=inline-result]')).right]),
          };
        `);
      const fits = (m) => m.zones.length > 0 && m.zones.every(([zone, box]) => Math.abs(zone - m.minimap) <= 1 && box <= m.minimap && box > m.lines);
      const wide = await measure();
      assert.ok(fits(wide), JSON.stringify(wide));
      await click("[data-testid=toggle-help]");
      await driver.waitFor(async () => {
        const m = await measure();
        return m.minimap < wide.minimap - 100 && fits(m) ? m : null;
      }).catch(async () => assert.fail(`with the help panel: ${JSON.stringify(await measure())}`));
      await click("[data-testid=toggle-help]");
      await clickLens("■ Stop");
      await waitLens((t) => t.includes("▶ Run"));
    });
  });
});
