import assert from "node:assert/strict";
import { spawnSync } from "node:child_process";
import { existsSync, readFileSync } from "node:fs";
import { join } from "node:path";
import { after, before, describe, it } from "node:test";

import { Driver, newProfile, readBrokerEnv, stopDisplay } from "./harness.mjs";

// Alerts in the real window against the real broker: built in the form, fed by
// a message browser with messages from an independent producer, raised as
// desktop notifications, read in the triggered view, kept across a restart.
// Beside them, the query files overview.

const broker = readBrokerEnv();
const ELEMENT = "element-6066-11e4-a52e-4f735466cecf";

describe("alerts and query files", { skip: broker ? false : "ORVANE_BROKER_ENV is not set" }, () => {
  let profile;
  let driver;
  let clusterId;
  const topic = `i17-alerts-${process.pid}-${Date.now()}`;
  const resultsTopic = `${topic}-results`;
  const clusterName = "i17 broker";

  const idOf = (ref) => ref[ELEMENT] ?? Object.values(ref)[0];
  const exists = (css) => driver.execute("return !!document.querySelector(arguments[0])", css);
  const textOf = (css) => driver.execute("const e = document.querySelector(arguments[0]); return e ? e.innerText : null;", css);
  const textsOf = (css) => driver.execute("return [...document.querySelectorAll(arguments[0])].map((e) => e.innerText)", css);
  // A pop-up that is still closing can take a click meant for what lies under it: try again.
  const click = (css) =>
    driver.waitFor(async () => {
      await driver.click(await driver.find(css));
      return true;
    }).catch(async (e) => {
      const hit = await driver.execute("const b = document.querySelector(arguments[0]); if (!b) return 'none'; const r = b.getBoundingClientRect(); const h = document.elementFromPoint(r.x + r.width/2, r.y + r.height/2); return JSON.stringify([r.x, r.y, r.width, r.height]) + ' ' + (h ? h.outerHTML.slice(0, 300) : 'null')", css);
      throw new Error(`${e.message}; ${css} covered by ${hit}`);
    });
  const type = (css, text) => driver.type(css, text);
  const pointer = (ref, clicks, button = 0) => driver.pointer(ref, clicks, button);
  // The tree draws only the rows in sight: a topic among many is scrolled to, then centred.
  const rowRef = async (name) => {
    const row = await driver.treeRow(name, null, 20000);
    await driver.execute("arguments[0].scrollIntoView({ block: 'center' })", row);
    return row;
  };
  const menuOn = async (name, item) => {
    await pointer(await rowRef(name), 1, 2);
    await click(`[data-testid=tree-menu-${item}]`);
  };
  const tabRef = (title) =>
    driver.waitFor(() =>
      driver.execute("return [...document.querySelectorAll('[data-testid=tab]')].find((t) => t.querySelector('[title]')?.getAttribute('title') === arguments[0]) ?? null", title),
    );
  // Tabs beyond the bar's width are scrolled out of reach of a pointer.
  const showTab = async (title) => driver.execute("arguments[0].scrollIntoView({ inline: 'center' }); arguments[0].click()", await tabRef(title));
  const stored = (key) => driver.execute("return localStorage.getItem(arguments[0])", key);
  const storedList = async (prefix) => JSON.parse((await stored(`${prefix}-${clusterId}`)) ?? "[]");
  const kcat = (lines, to = topic) => {
    const r = spawnSync("kcat", ["-b", broker.ORVANE_BROKER_PLAINTEXT, "-P", "-t", to], { input: `${lines.join("\n")}\n`, encoding: "utf8", timeout: 30000 });
    assert.equal(r.status, 0, r.stderr);
  };
  const notifications = () =>
    existsSync(profile.notifications)
      ? readFileSync(profile.notifications, "utf8").split("\n").filter(Boolean).map((l) => JSON.parse(l))
      : [];

  // Opens the add menu and picks a kind as soon as its entry shows: the menu may
  // close again under a driven pointer before a second round trip reaches it.
  const addCondition = async (kind) => {
    const cards = () => driver.execute("return document.querySelectorAll('[data-testid=condition-card]').length");
    const before = await cards();
    await driver.waitFor(async () => {
      const open = await driver.execute("return document.querySelector('[data-testid=add-condition]')?.hasAttribute('data-popup-open')");
      if (!open) await driver.click(await driver.find("[data-testid=add-condition]")).catch(() => {});
      await driver
        .waitFor(() => driver.execute("const e = document.querySelector(arguments[0]); if (e) e.click(); return !!e;", `[data-testid=condition-kind-${kind}]`), 2000)
        .catch(() => {});
      return (await cards()) > before;
    });
  };
  const waitPage = () => driver.waitFor(() => exists("[data-testid=navigator]"), 20000);
  const connect = async () => {
    await pointer(await rowRef(clusterName), 2);
    await driver.waitFor(
      () => driver.execute("return document.querySelector('[data-testid=cluster-block][data-cluster-name=\"' + arguments[0] + '\"]')?.dataset.status === 'connected'", clusterName),
      20000,
    );
  };
  // Picks from the kit's select. It ignores a press that comes right after it
  // opened, so this tries again, every other time through the keyboard.
  const chooseTopic = async () => {
    const option = `[data-testid=alert-topic-option][data-topic="${topic}"]`;
    const shown = () => driver.execute("const o = document.querySelector(arguments[0]); const r = o?.getBoundingClientRect(); return !!r && r.width > 0;", option);
    // The list has finished fading in: a press lands where the option is drawn.
    const settled = () =>
      driver.execute("const p = document.querySelector(arguments[0])?.closest('[data-slot=select-content]'); return !!p && !p.hasAttribute('data-starting-style') && p.getAnimations().length === 0;", option);
    let tries = 0;
    await driver.waitFor(async () => {
      if (!(await shown())) await driver.click(await driver.find("[data-testid=alert-topic]")).catch(() => {});
      await driver.waitFor(shown, 3000).catch(() => {});
      await driver.waitFor(settled, 3000).catch(() => {});
      if (++tries % 2) await driver.click(await driver.find(option)).catch(() => {});
      else {
        await driver.execute("document.querySelector(arguments[0])?.focus()", option);
        await driver.pressKeys("\uE007").catch(() => {});
      }
      return driver.waitFor(async () => (await textOf("[data-testid=alert-topic]"))?.includes(topic), 1000).catch(() => false);
    }, 30000).catch(async (e) => {
      throw new Error(`${e.message}; topic box reads ${await textOf("[data-testid=alert-topic]")}, options ${await textsOf("[data-testid=alert-topic-option]")}`);
    });
    // A retry can leave the list open over the form.
    await driver.waitFor(async () => {
      if (!(await shown())) return true;
      await driver.pressKeys("\uE00C");
      return false;
    });
  };

  before(async () => {
    profile = newProfile();
    profile.notifications = join(profile.dir, "notifications.jsonl");
    profile.env.ORVANE_E2E_NOTIFICATIONS = profile.notifications;
    driver = await Driver.start(profile);
    await driver.open();
    await driver.setTimeouts(30000);
    await waitPage();
    const saved = await driver.invoke("kafka_save_cluster", {
      name: clusterName, bootstrapServers: [broker.ORVANE_BROKER_PLAINTEXT], authMethod: "NONE", authConfig: { type: "None" },
    });
    assert.ok(saved.ok, JSON.stringify(saved));
    clusterId = saved.value.clusterId;
    assert.ok((await driver.invoke("kafka_connect", { clusterId })).ok);
    for (const topicName of [topic, resultsTopic]) {
      const created = await driver.invoke("kafka_create_topic", { clusterId, topicName, numPartitions: 1, replicationFactor: 1 });
      assert.ok(created.ok, JSON.stringify(created));
      await driver.waitFor(async () => (await driver.invoke("kafka_get_topic_details", { clusterId, topicName })).value?.partitionCount === 1, 20000);
    }
    assert.ok((await driver.invoke("kafka_disconnect", { clusterId })).ok);
    // The page learns of the saved cluster when it loads.
    await driver.execute("location.reload()");
    await waitPage();
    await connect();
  });

  after(async () => {
    // The shared broker keeps no topic of this run.
    if (clusterId) {
      await driver.invoke("kafka_connect", { clusterId }).catch(() => {});
      for (const topicName of [topic, resultsTopic]) await driver.invoke("kafka_delete_topic", { clusterId, topicName }).catch(() => {});
    }
    await driver?.quit();
    profile?.remove();
    stopDisplay();
  });

  it("lists query files with their statements and stops offering new ones at ten", async () => {
    await pointer(await rowRef("Query Editor"), 2);
    await driver.waitFor(() => exists("[data-testid=query-files-empty]"));
    assert.match(await textOf("[data-testid=query-files-empty]"), /No Query Files/);
    await click("[data-testid=create-query-file]");
    await tabRef("query-1");

    // Nine more files written where the store keeps them; the overview reads them when it shows again.
    const now = new Date().toISOString();
    const files = JSON.parse(await stored(`kafka-query-files-${clusterId}`));
    const content = "FROM topic('a')\nFROM topic('b') WHERE value CONTAINS 'x'\nALERT 'boom' FROM topic('a') WHERE value CONTAINS 'ERROR'\n";
    for (let i = 2; i <= 10; i++)
      files.push({ id: `qf-e2e-${i}`, clusterId, name: i === 10 ? "mixed" : `query-${i}`, content: i === 10 ? content : "-- only words\n", createdAt: now, updatedAt: now });
    await driver.execute("localStorage.setItem(arguments[0], arguments[1])", `kafka-query-files-${clusterId}`, JSON.stringify(files));
    await showTab(`${clusterName} Query Files`);
    await driver.waitFor(async () => (await textsOf("[data-testid=query-file-row]")).length === 10);
    assert.equal(await driver.execute("return document.querySelector('[data-testid=new-query]').disabled"), true);
    const mixed = await driver.execute(
      "const r = document.querySelector('[data-testid=query-file-row][data-file-name=mixed]'); return [r.querySelector('[data-testid=query-count]').innerText, r.querySelector('[data-testid=alert-count]').innerText]",
    );
    assert.deepEqual(mixed, ["2", "1"]);
    assert.match(await textOf("[data-testid=query-file-row][data-file-name=query-2]"), /Empty/);
  });

  it("shows a query's consumer in a results tab, and Stop there ends LIVE even when the backend refuses", async () => {
    // The results tab opens from the query editor's inline result. The file's
    // text is written where the store keeps it; the overview reads it when it shows again.
    await showTab("query-1");
    await driver.waitFor(() => exists("[data-testid=query-editor]"), 20000);
    const files = JSON.parse(await stored(`kafka-query-files-${clusterId}`));
    files.find((f) => f.name === "query-2").content = `FROM topic('${resultsTopic}')\n`;
    await driver.execute("localStorage.setItem(arguments[0], arguments[1])", `kafka-query-files-${clusterId}`, JSON.stringify(files));
    await showTab(`${clusterName} Query Files`);
    await click("[data-testid=query-file-row][data-file-name=query-2] td");
    await driver.clickLens("▶ Run");
    await driver.waitFor(() => exists("[data-testid=inline-result-live]"), 20000);
    // Live means the consumer stands at the topic's end: what is written now is read.
    const consumerId = await driver.execute("return document.querySelector('[data-testid=inline-result]').dataset.consumerId");
    kcat(Array.from({ length: 1500 }, (_, i) => `m${i}`), resultsTopic);
    // The backend pauses a consumer at its buffer limit of 1000; the rest comes after a resume.
    await driver.waitFor(() => exists("[data-testid=inline-result-paused]"), 30000);
    await click("[data-testid=inline-result] [aria-label='Resume consumer']");
    await click("[data-testid=inline-result] [aria-label='Open in full tab']");
    await driver.waitFor(async () => (await textOf("[data-testid=results-count]")) === "1000 messages (1500 total)", 30000).catch(async (e) => {
      throw new Error(`${e.message}; results read ${await textOf("[data-testid=results-count]")}`);
    });
    assert.ok(await exists("[data-testid=results-live]"));
    // The virtual list draws its rows a frame after the count changes.
    await driver.waitFor(async () => (await textsOf("[data-testid=result-value]"))[0] === "m1499", 10000).catch(async (e) => {
      throw new Error(`${e.message}; first rows ${(await textsOf("[data-testid=result-value]")).slice(0, 3)}`);
    });

    // Stopped behind the view's back: its own Stop is then refused.
    assert.ok((await driver.invoke("kafka_stop_consuming", { clusterId, consumerId })).ok);
    await click("[data-testid=results-stop]");
    await driver.waitFor(async () => !(await exists("[data-testid=results-live]")) && !(await exists("[data-testid=results-stop]")));
    assert.equal(await textOf("[data-testid=results-count]"), "1000 messages (1500 total)");
  });

  it("builds an alert that a browser's messages trigger, with a desktop notification", async () => {
    assert.equal(await driver.execute("return Notification.permission"), "granted");
    await menuOn("Alerts", "createAlert");
    await driver.waitFor(() => exists("[data-testid=alert-builder]"));
    await driver.waitFor(() => driver.execute("return document.activeElement?.dataset.testid === 'alert-name'"));
    await type("[data-testid=alert-name]", "Errors");
    await chooseTopic();
    await addCondition("text");
    assert.equal(await driver.execute("return document.querySelector('[data-testid=alert-builder-save]').disabled"), true);
    await type("[data-testid=condition-value]", "ERROR");
    await click("[data-testid=alert-builder-save]");
    await driver.waitFor(async () => (await textsOf("[data-testid=alert-row]")).length === 1);

    await pointer(await rowRef("Topics"), 1);
    await menuOn(topic, "browse");
    await driver.waitFor(() => exists("[data-testid=consumer-control-bar]"), 20000);
    const press = async (label) => {
      const ref = await driver.waitFor(() =>
        driver.execute("return [...document.querySelectorAll('[data-testid=consumer-control-bar] button')].find((b) => b.innerText.trim() === arguments[0] && !b.disabled) ?? null", label),
      );
      await driver.click(idOf(ref));
    };
    await press("Earliest");
    await press("Start");
    await driver.waitFor(async () => /LIVE/.test((await textOf("[data-testid=status-line]")) ?? ""), 30000);
    kcat(["ERROR one", "fine two", "ERROR three", "fine four", "ERROR five"]);
    await driver.waitFor(async () => /5/.test((await textOf("[data-testid=status-counts]")) ?? ""), 30000);

    await showTab(`${clusterName} Alerts`);
    await driver.waitFor(async () => (await textOf("[data-testid=alert-unread]")) === "3", 20000).catch(async (e) => {
      throw new Error(`${e.message}; row ${await textOf("[data-testid=alert-row]")}; defs ${await stored(`kafka-alert-definitions-${clusterId}`)}; trig ${(await stored(`kafka-triggered-alerts-${clusterId}`))?.slice(0, 300)}; status ${await textOf("[data-testid=status-counts]")}`);
    });
    const [definition] = await storedList("kafka-alert-definitions");
    await driver.waitFor(() => notifications().length > 0, 10000);
    assert.deepEqual(notifications()[0].title, "Alert: Errors");
    assert.equal(notifications()[0].body, `Message matched in topic ${topic}`);
    const triggered = await storedList("kafka-triggered-alerts");
    assert.ok(triggered.some((t) => t.id === notifications()[0].tag));
    assert.ok(triggered.every((t) => t.alertId === definition.id));

    await click("[data-testid=alert-view-triggered]");
    await driver.waitFor(async () => (await textsOf("[data-testid=triggered-row]")).length === 3);
    assert.deepEqual(await textsOf("[data-testid=triggered-value]"), ["ERROR five", "ERROR three", "ERROR one"]);
    assert.equal(await textOf("[data-testid=triggered-alert-name]"), "Errors");
    const rows = await driver.execute("return [...document.querySelectorAll('[data-testid=triggered-row]')]");
    await driver.click(idOf(rows[1]));
    await driver.waitFor(async () => /ERROR three/.test((await textOf("[data-testid=message-details]")) ?? ""));
    assert.equal(await driver.execute("return document.querySelectorAll('[data-testid=message-details]').length"), 1);
    assert.equal(await textOf("[data-testid=triggered-unread]"), "2 unread");
    await driver.pressKeys("\uE00C");
    await driver.waitFor(async () => !(await exists("[data-testid=message-details]")));
    await click("[data-testid=mark-all-read]");
    await click("[data-testid=triggered-filter-unread]");
    await driver.waitFor(async () => (await textOf("[data-testid=triggered-empty]"))?.includes("All triggered alerts have been read."));
  });

  it("records nothing while switched off, keeps id and creation time when edited, and survives a restart", async () => {
    await showTab(`${clusterName} Alerts`);
    await click("[data-testid=alert-toggle]");
    await driver.waitFor(async () => (await storedList("kafka-alert-definitions"))[0].enabled === false);
    kcat(["ERROR six"]);
    await showTab(topic);
    await driver.waitFor(async () => /6/.test((await textOf("[data-testid=status-counts]")) ?? ""), 30000);
    assert.equal((await storedList("kafka-triggered-alerts")).length, 3);

    await showTab(`${clusterName} Alerts`);
    const [before] = await storedList("kafka-alert-definitions");
    await click("[data-testid=alert-edit]");
    await driver.waitFor(() => exists("[data-testid=alert-builder]"));
    await type("[data-testid=alert-name]", "Errors renamed");
    await click("[data-testid=alert-builder-save]");
    await driver.waitFor(async () => (await storedList("kafka-alert-definitions"))[0].name === "Errors renamed");
    const [edited] = await storedList("kafka-alert-definitions");
    assert.equal(edited.id, before.id);
    assert.equal(edited.createdAt, before.createdAt);
    assert.equal(edited.enabled, false);
    assert.notEqual(edited.updatedAt, before.updatedAt);

    await driver.close();
    await driver.open();
    await driver.setTimeouts(30000);
    await waitPage();
    assert.deepEqual(await storedList("kafka-alert-definitions"), [edited]);
    await connect();
    await pointer(await rowRef("Alerts"), 2);
    await driver.waitFor(async () => (await textOf("[data-testid=alert-row]"))?.includes("Errors renamed"));
    await click("[data-testid=alert-view-triggered]");
    await driver.waitFor(async () => (await textsOf("[data-testid=triggered-row]")).length === 3);
    assert.equal(await textOf("[data-testid=triggered-alert-name]"), "Errors renamed");
  });
});
