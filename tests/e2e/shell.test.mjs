import assert from "node:assert/strict";
import { after, before, describe, it } from "node:test";

import { Driver, newProfile, stopDisplay } from "./harness.mjs";

describe("the window and the bridge", () => {
  let profile;
  let driver;

  before(async () => {
    profile = newProfile();
    driver = await Driver.start(profile);
    await driver.open();
    await driver.setTimeouts(30000);
  });

  after(async () => {
    await driver?.quit();
    profile?.remove();
    stopDisplay();
  });

  it("shows the page with its title bar", async () => {
    assert.equal(await driver.title(), "Orvane");
    const root = await driver.execute("return document.getElementById('root').children.length");
    assert.ok(root > 0);
    // The document starts dark; the page then follows the chosen theme.
    const doc = await driver.executeAsync("const done = arguments[0]; fetch('/index.html').then((r) => r.text()).then(done, (e) => done(String(e)));");
    assert.match(doc, /<html lang="en" class="dark">/);
  });

  it("opens at 1400 x 900 and cannot shrink below 1000 x 700", async () => {
    const rect = await driver.windowRect();
    assert.equal(rect.width, 1400);
    assert.equal(rect.height, 900);
    await driver.setWindowRect({ width: 600, height: 400 }).catch(() => {});
    const small = await driver.waitFor(async () => {
      const r = await driver.windowRect();
      return r.width !== 1400 || r.height !== 900 ? r : null;
    }, 3000).catch(() => null);
    const after = small ?? (await driver.windowRect());
    assert.ok(after.width >= 1000 && after.height >= 700, JSON.stringify(after));
  });

  it("serves the page for any path that is no asset", async () => {
    const r = await driver.executeAsync(
      "const done = arguments[0]; fetch('/no/such/file').then(async (r) => done({ type: r.headers.get('content-type'), body: await r.text() }), (e) => done({ error: String(e) }));",
    );
    assert.equal(r.type, "text/html");
    assert.match(r.body, /<div id="root"><\/div>/);
  });

  it("answers kafka_list_clusters with an empty list on a fresh profile", async () => {
    const r = await driver.invoke("kafka_list_clusters", {});
    assert.ok(r.ok, JSON.stringify(r));
    assert.deepEqual(r.value, { clusters: [] });
  });

  it("rejects an unknown command name", async () => {
    const r = await driver.invoke("kafka_no_such_command", {});
    assert.equal(r.ok, false);
    assert.equal(typeof r.error, "string");
    assert.match(r.error, /kafka_no_such_command/);
  });

  it("rejects a refused argument with the shell's text and runs no body", async () => {
    const logs = await driver.executeAsync(`const done = arguments[0];
      const seen = [];
      window.orvane.listen("kafka-backend-log", (p) => seen.push(p)).then(async (unlisten) => {
        // A command's reports come before its answer, through the same queue.
        const r = await window.orvane.invoke("kafka_save_cluster", { bootstrapServers: [] }).then(
          (v) => ({ ok: true, v }), (e) => ({ ok: false, e }));
        unlisten();
        done({ r, seen });
      });`);
    assert.equal(logs.r.ok, false);
    assert.equal(typeof logs.r.e, "string");
    assert.match(logs.r.e, /`name`/);
    assert.deepEqual(logs.seen, []);
  });

  it("keeps a password in the desktop's secret service", async () => {
    const missing = await driver.invoke("get_credential", { serviceKey: "kafka:sasl:e2e-none" });
    assert.equal(missing.ok, false);
    assert.equal(missing.error.code, "NOT_FOUND");
    const stored = await driver.invoke("store_credential", { serviceKey: "kafka:sasl:e2e", account: "alice@h:1", secret: "pw ü" });
    assert.equal(stored.ok, true, JSON.stringify(stored));
    const got = await driver.invoke("get_credential", { serviceKey: "kafka:sasl:e2e" });
    assert.deepEqual(got, { ok: true, value: { secret: "pw ü" } });
  });

  it("stops delivering events after unlisten", async () => {
    const r = await driver.executeAsync(`const done = arguments[0];
      const a = [], b = [];
      Promise.all([
        window.orvane.listen("kafka-backend-log", (p) => a.push(p.message)),
        window.orvane.listen("kafka-backend-log", (p) => b.push(p.message)),
      ]).then(async ([unA]) => {
        // A command's reports come before its answer, through the same queue.
        await window.orvane.invoke("kafka_list_clusters", {});
        unA();
        await window.orvane.invoke("kafka_list_clusters", {});
        done({ a, b });
      });`);
    assert.deepEqual(r.a, ["list_clusters completed"]);
    assert.deepEqual(r.b, ["list_clusters completed", "list_clusters completed"]);
  });

  it("lets the driver answer the page's confirm and alert under automation", async () => {
    // The program shows its own dialogs; under automation WebKit's stay, since
    // only those can be answered through the driver.
    const ask = () =>
      driver.executeAsync(`const done = arguments[0];
        setTimeout(() => { window.__answers = [window.confirm("Alle Log-Einträge löschen?")]; }, 0);
        done(true);`);
    const answers = () => driver.waitFor(() => driver.execute("return window.__answers ?? null"));
    for (const [endpoint, expected] of [["accept", true], ["dismiss", false]]) {
      await driver.execute("window.__answers = null");
      await ask();
      const text = await driver.waitFor(() => driver.request("GET", driver.s("/alert/text")));
      assert.equal(text, "Alle Log-Einträge löschen?");
      await driver.request("POST", driver.s(`/alert/${endpoint}`), {});
      assert.deepEqual(await answers(), [expected]);
    }
    await driver.execute("window.__answers = null; setTimeout(() => { window.alert('done'); window.__answers = ['closed']; }, 0)");
    assert.equal(await driver.waitFor(() => driver.request("GET", driver.s("/alert/text"))), "done");
    await driver.request("POST", driver.s("/alert/accept"), {});
    assert.deepEqual(await answers(), ["closed"]);
  });

  it("wraps texts in dialogs and tooltips at spaces, breaking only over-long tokens", async () => {
    // A connect failure as the cluster dialog shows it, with the breaks-anywhere class it uses.
    const words = "SASL authentication error: Authentication failed during authentication due to invalid credentials with Broker";
    const long = "x".repeat(300);
    const probe = `const [host, words, long] = arguments;
      const el = document.createElement("span");
      el.className = "break-all";
      el.style.display = "block";
      el.style.width = "150px";
      el.textContent = words + " " + long;
      document.querySelector(host).appendChild(el);
      const node = el.firstChild;
      const split = [];
      let at = 0;
      for (const w of words.split(" ")) {
        const r = document.createRange();
        r.setStart(node, at);
        r.setEnd(node, at + w.length);
        if (new Set([...r.getClientRects()].map((x) => Math.round(x.top))).size > 1) split.push(w);
        at += w.length + 1;
      }
      const overflow = el.scrollWidth > el.clientWidth + 1;
      el.remove();
      return { split, overflow };`;

    await driver.click(await driver.find("[data-testid=open-settings]"));
    await driver.waitFor(() => driver.find("[data-slot=dialog-content]"));
    assert.deepEqual(await driver.execute(probe, "[data-slot=dialog-content]", words, long), { split: [], overflow: false });
    await driver.pressKeys("\uE00C");
    await driver.waitFor(async () => !(await driver.execute("return !!document.querySelector('[data-slot=dialog-content]')")));

    const toggle = await driver.find("[data-testid=theme-toggle]");
    await driver.request("POST", driver.s("/actions"), {
      actions: [{ type: "pointer", id: "mouse", parameters: { pointerType: "mouse" }, actions: [{ type: "pointerMove", origin: { "element-6066-11e4-a52e-4f735466cecf": toggle }, x: 0, y: 0 }] }],
    });
    await driver.waitFor(() => driver.find("[data-slot=tooltip-content]"));
    assert.deepEqual(await driver.execute(probe, "[data-slot=tooltip-content]", words, long), { split: [], overflow: false });
  });
});
