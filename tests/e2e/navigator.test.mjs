import assert from "node:assert/strict";
import { spawnSync } from "node:child_process";
import { rmSync } from "node:fs";
import { tmpdir } from "node:os";
import { join } from "node:path";
import { after, before, describe, it } from "node:test";

import { Driver, newProfile, readBrokerEnv, stopDisplay } from "./harness.mjs";

// The cluster navigator in the real window: the cluster dialog, connecting and
// disconnecting, the categories, stored passwords across a restart and the
// health loop against a broker that goes away.

const broker = readBrokerEnv();
const ELEMENT = "element-6066-11e4-a52e-4f735466cecf";

describe("the cluster navigator", () => {
  let profile;
  let driver;
  // Why the broker journeys cannot run, or null when they can.
  let noBroker = "ORVANE_BROKER_ENV is not set";

  const idOf = (ref) => ref[ELEMENT] ?? Object.values(ref)[0];
  const exists = (css) => driver.execute("return !!document.querySelector(arguments[0])", css);
  const attr = (css, name) => driver.execute("const e = document.querySelector(arguments[0]); return e && e.getAttribute(arguments[1]);", css, name);
  const textOf = (css) => driver.execute("const e = document.querySelector(arguments[0]); return e ? e.innerText : null;", css);
  const click = async (css) => driver.click(await driver.waitFor(() => driver.find(css)));
  const type = (css, text) => driver.type(css, text);
  const rowNames = () => driver.execute("return [...document.querySelectorAll('[data-testid=tree-node-name]')].map((e) => e.textContent)");
  const rowRef = (name) =>
    driver.waitFor(() =>
      driver.execute(
        "return [...document.querySelectorAll('[data-testid=tree-row]')].find((r) => r.querySelector('[data-testid=tree-node-name]')?.textContent === arguments[0]) ?? null",
        name,
      ),
    );
  const badgeOf = (name) =>
    driver.execute(
      "const r = [...document.querySelectorAll('[data-testid=tree-row]')].find((r) => r.querySelector('[data-testid=tree-node-name]')?.textContent === arguments[0]); return r?.querySelector('[data-testid=tree-node-badge]')?.textContent ?? null;",
      name,
    );
  const block = (name) => `[data-testid=cluster-block][data-cluster-name="${name}"]`;
  const statusOf = (name) => attr(block(name), "data-status");
  const waitStatus = (name, status, timeout = 20000) => driver.waitFor(async () => (await statusOf(name)) === status, timeout);

  const pointer = (ref, clicks, button = 0) => driver.pointer(ref, clicks, button);
  const clickRow = async (name) => driver.click(idOf(await rowRef(name)));
  const doubleClickRow = async (name) => pointer(await rowRef(name), 2);
  const menuOn = async (name, item) => {
    await pointer(await rowRef(name), 1, 2);
    await click(`[data-testid=tree-menu-${item}]`);
  };

  const pressCtrlBacktick = () => driver.pressKeys("\uE009", "`");
  // Waits for an activity-log entry, found through the panel's search.
  const waitLog = async (text, timeout = 20000) => {
    if ((await attr("[data-testid=activity-log-panel]", "data-open")) !== "true") await pressCtrlBacktick();
    await type("input[aria-label='Log-Einträge durchsuchen']", text);
    return driver.waitFor(async () => {
      const rows = await driver.execute("return [...document.querySelectorAll('[data-testid=activity-log-row]')].map((r) => r.innerText)");
      return rows.find((r) => r.includes(text));
    }, timeout);
  };

  const tabTitles = () => driver.execute("return [...document.querySelectorAll('[data-testid=tab]')].map((e) => e.innerText.trim())");
  const focusedRow = () =>
    driver.execute("return document.querySelector('[data-testid=tree-row].outline-2 [data-testid=tree-node-name]')?.textContent ?? null");
  const shown = (css) =>
    driver.execute("const e = document.querySelector(arguments[0]); const r = e?.getBoundingClientRect(); return !!r && r.width > 0 && r.height > 0;", css);
  // Log rows the panel's search finds, as [level, text]: read once the panel has
  // applied the search and drawn its rows (as many as the list holds).
  const logRows = async (search) => {
    if ((await attr("[data-testid=activity-log-panel]", "data-open")) !== "true") await pressCtrlBacktick();
    await type("input[aria-label='Log-Einträge durchsuchen']", search);
    return driver.waitFor(() =>
      driver.execute(
        `const panel = document.querySelector('[data-testid=activity-log-panel]');
         if (panel?.dataset.search !== arguments[0]) return null;
         const shown = parseInt(panel.querySelector('[data-testid=activity-log-count]').textContent, 10);
         if (shown === 0) return panel.querySelector('[data-testid=activity-log-empty]') ? [] : null;
         const rows = [...panel.querySelectorAll('[data-testid=activity-log-row]')];
         const list = panel.querySelector('[data-testid=virtuoso-scroller]');
         const fits = rows.length && list ? Math.floor(list.clientHeight / rows[0].offsetHeight) : 1;
         return rows.length >= Math.min(shown, fits) ? rows.map((r) => [r.dataset.level, r.innerText]) : null;`,
        search,
      ),
    );
  };

  const waitPage = () => driver.waitFor(() => exists("[data-testid=navigator]"), 20000);
  const restart = async () => {
    await driver.close();
    await driver.open();
    await driver.setTimeouts(30000);
    await waitPage();
  };
  const reloadWithSettings = async (state) => {
    await driver.execute("localStorage.setItem('orvane-settings', JSON.stringify({ state: arguments[0], version: 0 })); location.reload();", state);
    await driver.waitFor(() => driver.execute("return document.readyState === 'complete' && !!document.querySelector('[data-testid=navigator]')"), 20000);
  };
  const clusterIdOf = async (name) => {
    const r = await driver.invoke("kafka_list_clusters", {});
    return r.value.clusters.find((c) => c.name === name)?.id;
  };
  const confirmText = () => driver.waitFor(() => textOf("[data-testid=confirm-dialog]"));
  const confirm = async () => {
    await click("[data-testid=confirm-action]");
    await driver.waitFor(async () => !(await exists("[data-testid=confirm-dialog]")));
  };

  // Picks an authentication method in the cluster dialog's select. The select
  // ignores a press that comes right after it opened, so this tries again until
  // the choice takes; when it never does, the error says what the last press hit.
  const chooseAuth = async (choice) => {
    const option = `[data-testid=auth-option-${choice}]`;
    let seen = "";
    let tries = 0;
    // The list can stay in the document, hidden, after it closed.
    const shown = () =>
      driver.execute("const o = document.querySelector(arguments[0]); const r = o?.getBoundingClientRect(); return !!r && r.width > 0 && r.height > 0;", option);
    // The list has finished fading in: a press lands where the option is drawn.
    const settled = () =>
      driver.execute("const p = document.querySelector(arguments[0])?.closest('[data-slot=select-content]'); return !!p && !p.hasAttribute('data-starting-style') && p.getAnimations().length === 0;", option);
    try {
      await driver.waitFor(async () => {
        if (!(await shown())) await click("[data-testid=cluster-auth]");
        await driver.waitFor(shown, 3000).catch(() => {});
        await driver.waitFor(settled, 3000).catch(() => {});
        seen = await driver.execute(
          `const o = document.querySelector(arguments[0]);
           if (!o) return "no option";
           o.scrollIntoView({ block: "nearest" });
           const r = o.getBoundingClientRect();
           const hit = document.elementFromPoint(r.x + r.width / 2, r.y + r.height / 2);
           return JSON.stringify({ rect: [r.x, r.y, r.width, r.height], hit: hit && (hit.outerHTML.slice(0, 160)), popup: o.closest("[data-slot=select-content]")?.getAttribute("data-open") ?? null });`,
          option,
        );
        // Every other try goes through the keyboard: the option focused, then Enter.
        if (++tries % 2) {
          await driver.click(await driver.find(option)).catch((e) => {
            seen += ` click: ${e.message}`;
          });
        } else {
          await driver.execute("document.querySelector(arguments[0])?.focus()", option);
          await driver.pressKeys("\uE007").catch((e) => {
            seen += ` enter: ${e.message}`;
          });
        }
        return driver.waitFor(() => exists("[data-testid=cluster-username]"), 1000).catch(() => false);
      }, 30000);
    } catch (e) {
      throw new Error(`${e.message}; last press: ${seen}`);
    }
  };

  // Fills and saves the cluster dialog; `auth` picks a SASL method with its user and password.
  const addCluster = async ({ name, servers, auth, test = true }) => {
    await click("[data-testid=add-cluster]");
    await driver.waitFor(async () => (await textOf("[data-testid=cluster-dialog]"))?.includes("Add Kafka Cluster"));
    await type("[data-testid=cluster-name]", name);
    await type("[data-testid=cluster-servers]", servers);
    if (auth) {
      await chooseAuth(auth.choice);
      await type("[data-testid=cluster-username]", auth.username);
      await type("[data-testid=cluster-password]", auth.password);
      await click("[data-testid=save-password]");
      await driver.waitFor(async () => (await attr("[data-testid=save-password]", "aria-checked")) === "true");
    }
    if (test) {
      await click("[data-testid=test-connection]");
      const result = await driver.waitFor(() => textOf("[data-testid=test-result]"), 20000);
      assert.match(result.trim(), /^Connected! 1 broker\(s\), \d+ms latency$/);
    }
    await click("[data-testid=cluster-save]");
    await driver.waitFor(async () => !(await exists("[data-testid=cluster-dialog]")));
    await rowRef(name);
  };

  const kcat = (args, input) => {
    const r = spawnSync("kcat", ["-b", broker.ORVANE_BROKER_PLAINTEXT, ...args], { input, encoding: "utf8", timeout: 30000 });
    assert.equal(r.status, 0, r.stderr);
  };
  let own = null;
  const brokerScript = join(import.meta.dirname, "../../scripts/kafka/broker.sh");
  const ownDir = join(tmpdir(), `orvane-broker-nav-e2e-${process.pid}`);
  const runBroker = (...args) => {
    const r = spawnSync(brokerScript, [...args, "--dir", ownDir], { encoding: "utf8" });
    assert.equal(r.status, 0, `broker ${args.join(" ")}: ${r.stderr}`);
    return r.stdout.trim();
  };
  const startOwnBroker = () => readBrokerEnv(runBroker("start"));
  const ownNode = (command) => runBroker(command, "1");

  before(async () => {
    profile = newProfile();
    driver = await Driver.start(profile);
    await driver.open();
    await driver.setTimeouts(30000);
    await waitPage();
    if (broker) {
      const probe = await driver.invoke("kafka_list_topics", { clusterId: "probe" });
      const connect = await driver.invoke("kafka_connect", { clusterId: "probe" });
      const unbuilt = [probe, connect].find((r) => /is not available in this build/.test(r.error?.message ?? ""));
      noBroker = unbuilt ? `the backend lacks ${unbuilt.error.message.split(" ")[0]}` : null;
    }
  });

  after(async () => {
    if (own) {
      spawnSync(brokerScript, ["stop", "--dir", ownDir], { stdio: "ignore" });
      rmSync(ownDir, { recursive: true, force: true });
    }
    await driver?.quit();
    profile?.remove();
    stopDisplay();
  });

  it("adds a cluster, marks the failed listing of an unconnected one, and removes it after asking", async () => {
    assert.match(await textOf("[data-testid=navigator]"), /^Clusters\s+No clusters configured\s+Add your first cluster\s*$/);
    await addCluster({ name: "Offline", servers: " 127.0.0.1:1 , ", test: false });
    assert.deepEqual(await rowNames(), ["Offline"]);
    assert.deepEqual((await driver.invoke("kafka_list_clusters", {})).value.clusters[0].bootstrapServers, ["127.0.0.1:1"]);

    await clickRow("Offline");
    const mark = await driver.waitFor(() => attr("[data-testid=tree-node-error]", "title"));
    assert.ok(mark.length > 0);

    await menuOn("Offline", "remove");
    const text = await confirmText();
    assert.match(text, /Remove Cluster/);
    assert.match(text, /Remove cluster "Offline"\?/);
    await confirm();
    await driver.waitFor(async () => (await rowNames()).length === 0);
    assert.deepEqual((await driver.invoke("kafka_list_clusters", {})).value.clusters, []);
  });

  it("tests and saves a PLAINTEXT cluster, connects it by double-click and lists its categories", async (t) => {
    if (noBroker) return t.skip(noBroker);
    await addCluster({ name: "Local", servers: broker.ORVANE_BROKER_PLAINTEXT });
    await doubleClickRow("Local");
    await waitStatus("Local", "connected");
    await driver.waitFor(async () => (await rowNames()).join() === "Local,Query Editor,Topics,Consumer Groups,Brokers,Alerts");

    const clusterId = await clusterIdOf("Local");
    for (const [topicName, numPartitions] of [["beta", 1], ["alpha", 2]]) {
      const r = await driver.invoke("kafka_create_topic", { clusterId, topicName, numPartitions, replicationFactor: 1 });
      // A broker kept from an earlier run still has them.
      assert.ok(r.ok || /TopicAlreadyExists/.test(r.error?.message), JSON.stringify(r));
    }
    // A group that read the topic; its commit also makes the internal offsets topic.
    kcat(["-P", "-t", "alpha", "-p", "0"], "1\n2\n3\n4\n");
    kcat(["-G", "e2e-readers", "-X", "auto.offset.reset=earliest", "-e", "-q", "alpha"]);

    const listed = (await driver.invoke("kafka_list_topics", { clusterId })).value.topics;
    const internal = listed.filter((t) => t.isInternal).map((t) => t.name).sort();
    const plain = listed.filter((t) => !t.isInternal).map((t) => t.name).sort((a, b) => a.localeCompare(b));
    assert.ok(internal.includes("__consumer_offsets") && plain.includes("alpha") && plain.includes("beta"), JSON.stringify(listed));

    await click("[data-testid=navigator-refresh]");
    await driver.waitFor(async () => (await badgeOf("Topics")) === String(listed.length), 20000);
    await clickRow("Topics");
    const expected = [...internal, ...plain];
    // Only the rows in view are drawn: those after "Topics" begin the list in its order.
    await driver.waitFor(async () => {
      const drawn = (await rowNames()).slice(3, 3 + expected.length);
      return drawn.length > 0 && drawn.join() === expected.slice(0, drawn.length).join();
    });
    assert.equal(await badgeOf("__consumer_offsets"), "internal");
    assert.equal(await badgeOf("alpha"), null);
    // Other journeys' topics share this broker: fold them away to reach the categories below.
    await clickRow("Topics");
    await clickRow("Brokers");
    await rowRef("Broker 1 (Controller)");
    assert.equal(await badgeOf("Broker 1 (Controller)"), "controller");
    await clickRow("Consumer Groups");
    await rowRef("e2e-readers");
    // The backend's group list reports no lag, so the row shows no lag badge.
    assert.equal(await badgeOf("e2e-readers"), null);
  });

  it("runs a key pressed in a row's menu once, and opens the menu on Enter on its button", async (t) => {
    if (noBroker) return t.skip(noBroker);
    const menuButton = `${block("Local")} [data-testid=cluster-menu-button]`;
    const openMenu = async () => {
      await driver.execute("document.querySelector(arguments[0]).focus()", menuButton);
      await driver.pressKeys("\uE007");
      await driver.waitFor(() => shown("[data-testid=cluster-menu]"));
    };
    const pressOn = async (label, key) => {
      await driver.execute(
        "[...document.querySelectorAll('[data-testid=cluster-menu] [role=menuitem]')].find((i) => i.textContent === arguments[0]).focus()",
        label,
      );
      await driver.pressKeys(key);
      // Closed and gone from the page: the key's work is done.
      await driver.waitFor(async () => !(await exists("[data-testid=cluster-menu]")));
    };
    // The cluster row focused from the keyboard, its categories open.
    await driver.execute("document.querySelector('[data-testid=cluster-tree]').focus()");
    await driver.pressKeys("\uE011");
    await driver.waitFor(async () => (await focusedRow()) === "Local");

    await openMenu();
    assert.deepEqual(await tabTitles(), []);
    await driver.pressKeys("\uE015");
    await driver.pressKeys("\uE015");
    assert.equal(await focusedRow(), "Local");
    await pressOn("Manage Topics", "\uE007");
    await driver.waitFor(async () => (await tabTitles()).length > 0);
    assert.deepEqual(await tabTitles(), ["Local Topics"]);

    await openMenu();
    await pressOn("Refresh", "\uE00D");
    assert.deepEqual(await tabTitles(), ["Local Topics"]);
    assert.ok((await rowNames()).includes("Topics"), "the focused cluster row stayed open");
    assert.equal(await focusedRow(), "Local");

    await click("[aria-label='Close Local Topics']");
    await driver.waitFor(async () => (await tabTitles()).length === 0);
  });

  it("disconnects at once without tabs and after asking with them", async (t) => {
    if (noBroker) return t.skip(noBroker);
    await menuOn("Local", "disconnect");
    await waitStatus("Local", "disconnected");
    assert.equal(await exists("[data-testid=confirm-dialog]"), false);
    assert.deepEqual(await rowNames(), ["Local"]);
    await waitLog('Disconnected from cluster "Local"');

    await doubleClickRow("Local");
    await waitStatus("Local", "connected");
    await doubleClickRow("Topics");
    await driver.waitFor(() => exists("[data-testid=tab]"));
    await menuOn("Local", "disconnect");
    assert.match(await confirmText(), /This cluster has 1 open tab\(s\)\. Disconnecting will close them\. Continue\?/);
    await confirm();
    await waitStatus("Local", "disconnected");
    assert.equal(await exists("[data-testid=tab]"), false);
  });

  it("marks a lost cluster reconnecting, reconnects it in time, and gives up after the allowed attempts", async (t) => {
    if (noBroker) return t.skip(noBroker);
    // A broker of this test's own: it is stopped and started, which a shared one must never be.
    own = startOwnBroker();
    const saved = await driver.invoke("kafka_save_cluster", {
      name: "Flaky",
      bootstrapServers: [own.ORVANE_BROKER_PLAINTEXT],
      authMethod: "NONE",
      authConfig: { type: "None" },
    });
    assert.ok(saved.ok, JSON.stringify(saved));

    await reloadWithSettings({ healthCheckIntervalSeconds: 2, maxReconnectAttempts: 30 });
    await doubleClickRow("Flaky");
    await waitStatus("Flaky", "connected");
    ownNode("stop-node");
    await waitStatus("Flaky", "reconnecting", 30000);
    assert.equal(await badgeOf("Flaky"), "reconnecting...");
    ownNode("start-node");
    await waitStatus("Flaky", "connected", 60000);
    await waitLog("Reconnected to Flaky");

    await reloadWithSettings({ healthCheckIntervalSeconds: 2, maxReconnectAttempts: 1 });
    await doubleClickRow("Flaky");
    await waitStatus("Flaky", "connected");
    ownNode("stop-node");
    await waitStatus("Flaky", "disconnected", 60000);
    assert.match(await attr(block("Flaky"), "data-connection-error"), /^Connection lost after 1 reconnect attempt\(s\): .+/);
    await waitLog("Connection to Flaky lost (1 retries exhausted)");
  });

  it("stores a SCRAM password and connects with it after a restart", async (t) => {
    if (noBroker) return t.skip(noBroker);
    await addCluster({
      name: "Scram",
      servers: broker.ORVANE_BROKER_SASL_PLAINTEXT,
      auth: { choice: "sasl_scram_256", username: broker.ORVANE_BROKER_SCRAM256_USER, password: broker.ORVANE_BROKER_SCRAM256_PASSWORD },
    });
    await waitLog("Password stored securely");
    await restart();
    await doubleClickRow("Scram");
    await waitStatus("Scram", "connected");
    await menuOn("Scram", "edit");
    await driver.waitFor(() => exists("[data-testid=stored-password]"));
    await click("[data-testid=cluster-cancel]");
    await driver.waitFor(async () => !(await exists("[data-testid=cluster-dialog]")));
    // The password never lands in the page's storage.
    const stored = await driver.execute("return JSON.stringify(Object.entries(localStorage))");
    assert.ok(!stored.includes(broker.ORVANE_BROKER_SCRAM256_PASSWORD));
  });

  it("connects without false failures, and shows a refused login's reason on the row", async (t) => {
    if (noBroker) return t.skip(noBroker);
    await addCluster({ name: "Plain", servers: broker.ORVANE_BROKER_PLAINTEXT, test: false });
    await addCluster({
      name: "WrongPassword",
      servers: broker.ORVANE_BROKER_SASL_PLAINTEXT,
      auth: { choice: "sasl_scram_256", username: broker.ORVANE_BROKER_SCRAM256_USER, password: "not-the-password" },
      test: false,
    });
    const notConnectedBefore = (await logRows("not connected")).length;

    await doubleClickRow("Plain");
    await waitStatus("Plain", "connected");
    await doubleClickRow("WrongPassword");
    await waitStatus("WrongPassword", "error", 30000);
    // A timer of the navigator's double-click window set now runs after any a press
    // left behind: a pending click has then acted, if it was going to.
    await driver.executeAsync("setTimeout(arguments[0], 400)");

    assert.deepEqual((await logRows('"Plain"')).filter(([level]) => level === "error"), []);
    const failed = await logRows('Failed to connect to cluster "WrongPassword"');
    assert.equal(failed.length, 1, JSON.stringify(failed));
    assert.equal(failed[0][0], "error");
    assert.equal((await logRows("not connected")).length, notConnectedBefore);
    const mark = await attr(`${block("WrongPassword")} [data-testid=tree-node-error]`, "title");
    assert.match(mark, /auth/i);
    assert.equal(mark, await attr(block("WrongPassword"), "data-connection-error"));
  });

  // The tree follows what the page itself changes elsewhere: query files, topics and alerts.
  // These run on a cluster of this file's own broker, started anew for them: it has no topic.
  let fresh = null;
  const freshCluster = async () => {
    if (!fresh) {
      if (own) runBroker("stop");
      own = fresh = startOwnBroker();
    }
    if (!(await clusterIdOf("Fresh"))) await addCluster({ name: "Fresh", servers: fresh.ORVANE_BROKER_PLAINTEXT, test: false });
    await driver.treeRow("Fresh");
    if ((await statusOf("Fresh")) !== "connected") {
      await pointer(await driver.treeRow("Fresh"), 2);
      await waitStatus("Fresh", "connected", 30000);
    }
    await driver.treeRow("Alerts", "Fresh");
    return clusterIdOf("Fresh");
  };
  // A category row of Fresh, scrolled to the top of the tree so that its children show under it.
  const categoryRef = async (name) => {
    const ref = await driver.treeRow(name, "Fresh");
    await driver.execute("arguments[0].scrollIntoView({ block: 'start' })", ref);
    return ref;
  };
  // Its count badge and whether it offers to open.
  const categoryState = async (name) =>
    driver.execute(
      "const n = arguments[0].closest('[data-testid=tree-node]'); return { badge: n.querySelector('[data-testid=tree-node-badge]')?.textContent ?? null, opens: n.hasAttribute('aria-expanded') };",
      await categoryRef(name),
    );
  const waitCategory = async (name, want) => {
    let seen;
    await driver
      .waitFor(async () => {
        seen = await categoryState(name);
        return seen.badge === want.badge && seen.opens === want.opens;
      }, 15000)
      .catch((e) => {
        throw new Error(`${e.message}; ${name} reads ${JSON.stringify(seen)}`);
      });
  };
  const expandCategory = (name) =>
    driver.waitFor(async () => {
      const ref = await categoryRef(name);
      const expanded = () => driver.execute("return arguments[0].closest('[data-testid=tree-node]').getAttribute('aria-expanded')", ref);
      if ((await expanded()) === "true") return true;
      await driver.click(idOf(ref));
      return driver.waitFor(async () => (await expanded()) === "true", 5000).catch(() => false);
    }, 20000);
  // The drawn rows whose node ids begin with `prefix`, as [name, badge].
  const rowsOf = (prefix) =>
    driver.execute(
      "return [...document.querySelectorAll('[data-testid=tree-node]')].filter((n) => n.dataset.nodeId.startsWith(arguments[0])).map((n) => [(n.querySelector('[data-testid=tree-node-name]') ?? n).textContent.trim(), n.querySelector('[data-testid=tree-node-badge]')?.textContent ?? null])",
      prefix,
    );
  const waitRows = async (prefix, want) => {
    let seen;
    await driver
      .waitFor(async () => JSON.stringify((seen = await rowsOf(prefix))) === JSON.stringify(want), 15000)
      .catch((e) => {
        throw new Error(`${e.message}; rows ${prefix} read ${JSON.stringify(seen)}`);
      });
  };
  const closeTabs = () =>
    driver.waitFor(async () => {
      await driver.execute("document.querySelector('[data-testid=tab] [aria-label^=\"Close \"]')?.click()");
      return (await tabTitles()).length === 0;
    });

  it("lists a query file made in the query files overview under Query Editor at once, and opens it from there", async (t) => {
    if (noBroker) return t.skip(noBroker);
    const clusterId = await freshCluster();
    await closeTabs();
    await expandCategory("Query Editor");
    await waitRows(`action:${clusterId}:`, [["New Query", null]]);
    assert.deepEqual(await rowsOf(`queryFile:${clusterId}:`), []);

    await pointer(await categoryRef("Query Editor"), 2);
    await click("[data-testid=create-query-file]");
    await driver.waitFor(async () => (await tabTitles()).includes("query-1"));
    await waitCategory("Query Editor", { badge: "1", opens: true });
    await expandCategory("Query Editor");
    await waitRows(`queryFile:${clusterId}:`, [["query-1", null]]);

    await closeTabs();
    await driver.click(idOf(await driver.treeRow("query-1", "Fresh")));
    await driver.waitFor(async () => (await tabTitles()).join() === "query-1");
    await driver.waitFor(() => exists("[data-testid=query-editor]"), 20000);
    await closeTabs();
  });

  it("follows the topics made and deleted in the topic manager, from the first one on", async (t) => {
    if (noBroker) return t.skip(noBroker);
    const clusterId = await freshCluster();
    await closeTabs();
    const name = "first-topic";
    await waitCategory("Topics", { badge: null, opens: false });

    await pointer(await categoryRef("Topics"), 2);
    await click("[data-testid=create-topic-open]");
    await type("[data-testid=create-topic-name]", name);
    await click("[data-testid=create-topic-submit]");
    const managerRow = `[data-testid=manager-row][data-topic="${name}"]`;
    await driver.waitFor(() => exists(managerRow), 20000);
    await waitCategory("Topics", { badge: "1", opens: true });
    await expandCategory("Topics");
    await waitRows(`topic:${clusterId}:`, [[name, null]]);

    await click(`${managerRow} [data-testid=manager-delete]`);
    await click("[data-testid=delete-topic-confirm]");
    await driver.waitFor(async () => !(await exists(managerRow)), 20000);
    await waitCategory("Topics", { badge: null, opens: false });
    assert.deepEqual(await rowsOf(`topic:${clusterId}:`), []);
    await closeTabs();
  });

  it("follows an alert added in the builder, then switched off and deleted in the alerts view", async (t) => {
    if (noBroker) return t.skip(noBroker);
    const clusterId = await freshCluster();
    await closeTabs();
    const topicName = "alerted-topic";
    const made = await driver.invoke("kafka_create_topic", { clusterId, topicName, numPartitions: 1, replicationFactor: 1 });
    assert.ok(made.ok || /TopicAlreadyExists/.test(made.error?.message), JSON.stringify(made));
    await waitCategory("Alerts", { badge: null, opens: false });

    await pointer(await categoryRef("Alerts"), 1, 2);
    await click("[data-testid=tree-menu-createAlert]");
    await driver.waitFor(() => exists("[data-testid=alert-builder]"));
    await type("[data-testid=alert-name]", "watch");
    // The kit's select and menu may close again under a driven pointer: try until the choice took.
    const option = `[data-testid=alert-topic-option][data-topic="${topicName}"]`;
    await driver.waitFor(async () => {
      if (!(await shown(option))) await driver.click(await driver.find("[data-testid=alert-topic]")).catch(() => {});
      await driver.waitFor(() => shown(option), 3000).catch(() => {});
      await driver.execute("document.querySelector(arguments[0])?.focus()", option);
      await driver.pressKeys("\uE007").catch(() => {});
      return driver.waitFor(async () => (await textOf("[data-testid=alert-topic]"))?.includes(topicName), 1000).catch(() => false);
    }, 30000);
    // A retry can leave the list open over the form.
    await driver.waitFor(async () => {
      if (!(await shown(option))) return true;
      await driver.pressKeys("\uE00C");
      return false;
    });
    await driver.waitFor(async () => {
      if (await exists("[data-testid=condition-card]")) return true;
      const open = await driver.execute("return document.querySelector('[data-testid=add-condition]')?.hasAttribute('data-popup-open')");
      if (!open) await driver.click(await driver.find("[data-testid=add-condition]")).catch(() => {});
      const kind = "[data-testid=condition-kind-isJson]";
      await driver.waitFor(() => driver.execute("const e = document.querySelector(arguments[0]); if (e) e.click(); return !!e;", kind), 2000).catch(() => {});
      return driver.waitFor(() => exists("[data-testid=condition-card]"), 1000).catch(() => false);
    }, 20000);
    await driver.waitFor(async () => {
      await driver.click(await driver.find("[data-testid=alert-builder-save]"));
      return true;
    });
    await driver.waitFor(() => exists("[data-testid=alert-row]"));

    await waitCategory("Alerts", { badge: "1", opens: true });
    await expandCategory("Alerts");
    await waitRows(`alert:${clusterId}:`, [["watch", "enabled"]]);
    await click("[data-testid=alert-toggle]");
    await waitRows(`alert:${clusterId}:`, [["watch", "disabled"]]);
    await click("[data-testid=alert-delete]");
    await confirm();
    await waitCategory("Alerts", { badge: null, opens: false });
    assert.deepEqual(await rowsOf(`alert:${clusterId}:`), []);
    await closeTabs();
  });
});
