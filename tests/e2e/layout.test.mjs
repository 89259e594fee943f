import assert from "node:assert/strict";
import { after, before, describe, it } from "node:test";

import { Driver, newProfile, readBrokerEnv, stopDisplay } from "./harness.mjs";
import { BrowserPage, kcat } from "./browserPage.mjs";

// Layout in the real window, measured in the page: the message list's columns
// line up under their headings, and a topic name as long as Kafka allows
// pushes no control, button or column out of the window.
const envFile = process.env.ORVANE_BROKER_ENV;

const SIZES = [
  { width: 1400, height: 900 },
  { width: 1000, height: 700 },
];

describe("layout of the browser, the details and the manager", { skip: envFile ? false : "ORVANE_BROKER_ENV is not set" }, () => {
  let profile;
  let driver;
  let page;
  let clusterId;
  const bootstrap = envFile ? readBrokerEnv().ORVANE_BROKER_PLAINTEXT : "";
  const run = `${process.pid}-${Date.now()}`;
  const cluster = "Layout";
  const cols = `layout-cols-${run}`;
  // 249 characters, the longest name Kafka takes, without a place to break a line.
  const long = `layout-long-${run}-`.padEnd(249, "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789");

  before(async () => {
    profile = newProfile();
    driver = await Driver.start(profile);
    await driver.open();
    await driver.setTimeouts(60000);
    page = new BrowserPage(driver);
    clusterId = await page.createTopics(cluster, bootstrap, [[cols, 2], [long, 3]]);

    // Rows with and without keys, short and long keys, and each badge: JSON,
    // headers, TRUNCATED (over 10240 bytes) and TOMBSTONE (compacted topic).
    const produce = (args, input) => kcat(bootstrap, ["-P", "-t", cols, ...args], input);
    produce(["-p", "0"], "plain text without key\n");
    produce(["-p", "1", "-K", "|", "-H", "trace=t-1"], 'k|{"user":{"name":"ann"},"n":1}\nkey-number-10|not json at all\n');
    produce(["-p", "0", "-K", "|", "-H", "trace=t-2", "-H", "flag=on"], `a-very-long-key-that-runs-far-past-its-box-0123456789|{"user":{"name":"bob"},"n":2}\n`);
    produce(["-p", "1"], '{"user":{"name":"carla-with-a-long-name-past-the-box"},"n":3}\n');
    produce(["-p", "0", "-K", "|", "-H", "trace=t-3"], `mid-key|${"x".repeat(11000)}\n`);
    produce(["-p", "1", "-K", "|", "-Z"], "gone|\n");

    await page.connect(cluster);
    await page.must("kafka_update_topic_config", { clusterId, topicName: cols, configKey: "cleanup.policy", configValue: "compact" });
  });

  after(async () => {
    if (page && clusterId) {
      for (const topicName of [cols, long]) await driver.invoke("kafka_delete_topic", { clusterId, topicName }).catch(() => {});
    }
    await driver?.quit();
    profile?.remove();
    stopDisplay();
  });

  /** Resizes the window and waits until the page has laid itself out at that size. */
  const resize = async (size) => {
    await driver.setWindowRect(size);
    await driver.waitFor(
      () =>
        driver.executeAsync(
          `const [w, h, done] = arguments;
           requestAnimationFrame(() => requestAnimationFrame(() => done(window.innerWidth === w && window.innerHeight === h)));`,
          size.width,
          size.height,
        ),
      10000,
    );
  };

  const atEachSize = async (check) => {
    try {
      for (const size of SIZES) {
        await resize(size);
        await check(`${size.width}x${size.height}`);
      }
    } finally {
      await resize(SIZES[0]);
    }
  };

  /**
   * The elements matching `css` inside `scope` that reach out of the window
   * sideways. A box that does not cut its content is measured by its own text
   * too, so text running past its box counts.
   */
  const outOfWindow = (scope, css) =>
    driver.execute(
      `const [scope, css] = arguments;
       const root = document.querySelector(scope);
       if (!root) return ["no " + scope];
       const width = document.documentElement.clientWidth;
       const out = [];
       for (const e of root.querySelectorAll(css)) {
         const box = e.getBoundingClientRect();
         if (box.width === 0 && box.height === 0) continue;
         let left = box.left, right = box.right;
         if (getComputedStyle(e).overflowX === "visible") {
           for (const t of e.childNodes) {
             if (t.nodeType !== Node.TEXT_NODE) continue;
             const range = document.createRange();
             range.selectNodeContents(t);
             const shown = range.getBoundingClientRect();
             if (shown.width === 0) continue;
             left = Math.min(left, shown.left);
             right = Math.max(right, shown.right);
           }
         }
         if (left < -0.5 || right > width + 0.5) {
           out.push(e.tagName.toLowerCase() + (e.dataset.testid ? "[" + e.dataset.testid + "]" : "") + " '" + e.innerText.slice(0, 24) + "' " + Math.round(left) + ".." + Math.round(right) + " of " + width);
         }
       }
       return out;`,
      scope,
      css,
    );

  /**
   * Where the control bar's first row puts its controls: one line means one
   * vertical centre; a control reaching past a box around it is cut.
   */
  const controlRow = () =>
    driver.execute(`
      const row = document.querySelector('[data-testid=consumer-control-bar]').firstElementChild;
      const controls = [...row.querySelectorAll('button, input')].filter((e) => e.getBoundingClientRect().width > 0);
      const centres = controls.map((e) => { const r = e.getBoundingClientRect(); return Math.round(r.top + r.height / 2); });
      const cut = controls.filter((e) => {
        const r = e.getBoundingClientRect();
        for (let a = e.parentElement; a !== row.parentElement; a = a.parentElement) {
          const b = a.getBoundingClientRect();
          if (r.left < b.left - 0.5 || r.right > b.right + 0.5) return true;
        }
        return false;
      });
      return {
        count: controls.length,
        spread: Math.max(...centres) - Math.min(...centres),
        cut: cut.map((e) => e.innerText || e.getAttribute('aria-label')),
      };`);

  it("lines up every cell of the message list under its heading", async () => {
    // Partition and two virtual columns on, stored as the column dialog stores them.
    const layout = {
      columns: [
        { kind: "builtin", columnId: "timestamp", visible: true },
        { kind: "builtin", columnId: "offset", visible: true },
        { kind: "builtin", columnId: "key", visible: true },
        { kind: "builtin", columnId: "badges", visible: true },
        { kind: "builtin", columnId: "partition", visible: true },
        { kind: "virtual", column: { id: "c-user", label: "User", type: "jsonPath", expression: "user.name" }, visible: true },
        { kind: "builtin", columnId: "value", visible: true },
        // After the value column, whose width follows the window and the list's scroll bar.
        { kind: "virtual", column: { id: "c-trace", label: "Trace", type: "header", expression: "trace" }, visible: true },
      ],
    };
    await driver.execute("localStorage.setItem(arguments[0], arguments[1])", `kafka-columns-${clusterId}:${cols}`, JSON.stringify(layout));
    await page.openBrowser(cols);
    await page.start("Earliest");
    await page.waitCounts("7 messages");
    await driver.waitFor(async () => (await driver.execute("return document.querySelectorAll('[data-testid=message-row]').length")) === 7, 20000);
    const rows = await driver.execute("return [...document.querySelectorAll('[data-testid=message-row]')].map((r) => r.innerText)");
    const all = rows.join("\n");
    for (const badge of ["JSON", "H:2", "H:1", "TRUNCATED", "TOMBSTONE"]) assert.ok(all.includes(badge), `no row shows ${badge}:\n${all}`);

    const n = layout.columns.length;
    const measure = () =>
      driver.execute(
        `const n = arguments[0];
         const edges = (line) => [...line.children].slice(1, 1 + n).map((c) => { const r = c.getBoundingClientRect(); return { left: r.left, width: r.width }; });
         return {
           heads: edges(document.querySelector('[data-testid=column-header]')),
           rows: [...document.querySelectorAll('[data-testid=message-row]')].map((r) => ({ offset: r.dataset.offset, partition: r.dataset.partition, cells: edges(r.firstElementChild) })),
         };`,
        n,
      );
    await atEachSize(async (size) => {
      const { heads, rows: lines } = await measure();
      assert.equal(heads.length, n, size);
      const label = (i) => layout.columns[i].columnId ?? layout.columns[i].column.label;
      const misplaced = [];
      for (const line of lines) {
        line.cells.forEach((c, i) => {
          const h = heads[i];
          if (Math.abs(c.left - h.left) > 1 || Math.abs(c.width - h.width) > 1) {
            misplaced.push(`${label(i)} of P${line.partition}@${line.offset}: cell ${Math.round(c.left)}+${Math.round(c.width)}, heading ${Math.round(h.left)}+${Math.round(h.width)}`);
          }
        });
      }
      assert.deepEqual(misplaced, [], size);
      const fixed = { timestamp: 85, key: 120, User: 120, Trace: 120 };
      heads.forEach((h, i) => {
        if (fixed[label(i)] !== undefined) assert.ok(Math.abs(h.width - fixed[label(i)]) <= 1, `${size}: heading ${label(i)} is ${h.width} wide`);
      });
    });
    await page.stop();
  });

  it("keeps the browser's head and control bar inside the window with a 249-character topic", async () => {
    await page.openBrowser(long);
    await driver.waitFor(() => page.exists("[data-testid=partition-button]"), 20000);
    const headInside = async (size) => {
      assert.deepEqual(await outOfWindow("[data-testid=topic-browser]", "button, input, [data-testid=browser-error]"), [], size);
      assert.deepEqual(await outOfWindow("[data-testid=topic-browser]", ":scope > div:first-child > span"), [], size);
      const row = await controlRow();
      assert.ok(row.count >= 6 && row.spread <= 2, `${size}: control bar on more than one line: ${JSON.stringify(row)}`);
      assert.deepEqual(row.cut, [], `${size}: controls cut`);
    };
    await atEachSize(headInside);

    // A start the backend refuses puts its error beside the control bar.
    await page.clickText("Timestamp", "[data-testid=consumer-control-bar]");
    await page.clickText("Start", "[data-testid=consumer-control-bar]");
    await driver.waitFor(() => page.exists("[data-testid=browser-error]"), 20000);
    await atEachSize(async (size) => {
      await headInside(size);
      const errorWidth = await driver.execute("return document.querySelector('[data-testid=browser-error]').getBoundingClientRect().width");
      assert.ok(errorWidth <= 200.5, `${size}: error text ${errorWidth} wide`);
    });
    await page.clickText("Latest", "[data-testid=consumer-control-bar]");
  });

  it("keeps the topic details' head and publish form inside the window with a 249-character topic", async () => {
    // The browser steps left the cluster's topics open in the navigator.
    await driver.pointer(await driver.treeRow(long, cluster), 1, 2, { reveal: true });
    await driver.click(await driver.waitFor(() => driver.find("[data-testid=tree-menu-details]")));
    await driver.waitFor(async () => (await page.textOf("[data-testid=topic-title]")) === long, 20000);
    await driver.waitFor(() => page.exists("[data-testid=topic-partitions]"), 20000);
    await atEachSize(async (size) => {
      assert.deepEqual(await outOfWindow("[data-testid=topic-details]", "h2, h3, button, input, textarea, [data-testid=topic-head]"), [], size);
    });
  });

  it("keeps the topic manager's columns, actions, config panel, delete dialog and banner inside the window with a 249-character topic", async () => {
    await driver.pointer(await driver.treeRow(cluster, cluster), 1, 2, { reveal: true });
    await driver.click(await driver.waitFor(() => driver.find("[data-testid=tree-menu-manage]")));
    const row = `[data-testid=manager-row][data-topic="${long}"]`;
    await driver.waitFor(() => page.exists(row), 20000);
    await atEachSize(async (size) => {
      assert.deepEqual(await outOfWindow("[data-testid=topic-manager]", "th, td, code, button, input"), [], size);
    });

    await driver.click(await driver.find(`${row} [data-testid=manager-configure]`));
    await driver.waitFor(() => page.exists("[data-testid=topic-config-panel-title]"));
    await atEachSize(async (size) => {
      assert.deepEqual(await outOfWindow("[data-testid=topic-config-panel]", "h3, button"), [], size);
    });
    await driver.click(await driver.find("[data-testid=topic-config-close]"));

    await driver.click(await driver.waitFor(() => driver.find(`${row} [data-testid=manager-delete]`)));
    await driver.waitFor(() => page.exists("[data-testid=delete-topic-dialog]"));
    await atEachSize(async (size) => {
      assert.deepEqual(await outOfWindow("[data-testid=delete-topic-dialog]", "strong, button"), [], size);
    });
    await driver.click(await driver.find("[data-testid=delete-topic-confirm]"));
    assert.equal(await driver.waitFor(() => page.textOf("[data-testid=manager-success]"), 20000), `Topic "${long}" deleted successfully`);
    await atEachSize(async (size) => {
      assert.deepEqual(await outOfWindow("[data-testid=topic-manager]", "[data-testid=manager-success], th, button"), [], size);
    });
  });
});
