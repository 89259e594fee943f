import assert from "node:assert/strict";
import { spawnSync } from "node:child_process";
import { existsSync, readFileSync } from "node:fs";
import { join } from "node:path";
import { after, before, describe, it } from "node:test";

import { Driver, newProfile, stopDisplay } from "./harness.mjs";

// Runs calls in the page and collects the activity-log events they cause: a
// command's reports reach the page before its answer, through the same queue.
// Values come back as JSON text: the driver's own transfer does not keep key order.
const withLogsScript = `const [calls, done] = [arguments[0], arguments[arguments.length - 1]];
  const logs = [];
  window.orvane.listen("kafka-backend-log", (p) => logs.push(p)).then(async (unlisten) => {
    const answers = [];
    for (const [name, args] of calls) {
      answers.push(await window.orvane.invoke(name, args).then((value) => ({ ok: true, value }), (error) => ({ ok: false, error })));
    }
    unlisten();
    done(JSON.stringify({ answers, logs }));
  });`;

// Only the reports of these calls: the page makes calls of its own too.
async function withLogs(driver, calls) {
  const result = JSON.parse(await driver.executeAsync(withLogsScript, calls));
  const ops = new Set(calls.map(([name]) => name.replace(/^kafka_/, "")));
  result.logs = result.logs.filter((l) => ops.has(l.message.replace(/ (completed|failed)$/, "")));
  return result;
}

describe("saved clusters and local storage survive a restart", () => {
  let profile;
  let driver;

  before(async () => {
    profile = newProfile();
    driver = await Driver.start(profile);
  });

  after(async () => {
    await driver?.quit();
    profile?.remove();
    stopDisplay();
  });

  it("saves, lists after a restart, and deletes a cluster", async () => {
    await driver.open();
    await driver.setTimeouts(30000);
    const saved = await withLogs(driver, [
      ["kafka_save_cluster", {
        name: "Local ünicode",
        bootstrapServers: ["127.0.0.1:9092"],
        authMethod: "SASL_SCRAM_512",
        authConfig: { type: "Sasl", username: "alice" },
        useTls: true,
        color: "#22c55e",
      }],
    ]);
    assert.equal(saved.answers[0].ok, true, JSON.stringify(saved.answers[0]));
    const id = saved.answers[0].value.clusterId;
    assert.match(id, /^[0-9a-f]{8}-[0-9a-f]{4}-4[0-9a-f]{3}-[89ab][0-9a-f]{3}-[0-9a-f]{12}$/);
    assert.equal(saved.logs.length, 1);
    assert.equal(saved.logs[0].message, "save_cluster completed");
    assert.equal(saved.logs[0].details, "Local ünicode");
    assert.deepEqual(Object.keys(saved.logs[0]), ["level", "message", "category", "clusterId", "details", "durationMs"]);

    const file = join(profile.env.XDG_CONFIG_HOME, "brevanta-suite", "kafka_clusters.json");
    assert.ok(existsSync(file));
    assert.ok(!readFileSync(file, "utf8").endsWith("\n"));

    await driver.execute("localStorage.setItem('orvane-e2e-probe', 'kept')");
    await driver.close();
    await driver.open();
    await driver.setTimeouts(30000);
    assert.equal(await driver.execute("return localStorage.getItem('orvane-e2e-probe')"), "kept");
    const listed = await withLogs(driver, [["kafka_list_clusters", {}]]);
    const clusters = listed.answers[0].value.clusters;
    assert.equal(clusters.length, 1);
    assert.deepEqual(Object.keys(clusters[0]), [
      "id", "name", "bootstrapServers", "authMethod", "authConfig", "useTls", "color", "readOnly", "createdAt", "updatedAt",
    ]);
    assert.equal(clusters[0].id, id);
    assert.deepEqual(clusters[0].authConfig, { type: "Sasl", username: "alice" });
    assert.equal(listed.logs.at(-1).details, "1 clusters");

    const deleted = await withLogs(driver, [["kafka_delete_cluster", { clusterId: id }], ["kafka_list_clusters", {}]]);
    assert.deepEqual(deleted.answers[0].value, { success: true });
    assert.deepEqual(deleted.answers[1].value, { clusters: [] });
    const deleteLog = deleted.logs.find((l) => l.message.startsWith("delete_cluster"));
    assert.equal(deleteLog.message, "delete_cluster completed");
    assert.equal(deleteLog.clusterId, id);
    assert.equal(deleteLog.details, null);
  });

  it("writes an export file and reports nothing", async () => {
    const path = join(profile.dir, "exports", "deep", "out.csv");
    const r = await withLogs(driver, [["kafka_write_file", { path, content: "a,b\nü,ß\n" }]]);
    assert.deepEqual(r.answers[0], { ok: true, value: null });
    assert.equal(readFileSync(path, "utf8"), "a,b\nü,ß\n");
    assert.deepEqual(r.logs, []);
    const bad = await withLogs(driver, [["kafka_write_file", { path: profile.dir, content: "x" }]]);
    assert.equal(bad.answers[0].ok, false);
    assert.equal(bad.answers[0].error.code, "INTERNAL_ERROR");
    assert.match(bad.answers[0].error.message, /^Failed to write file: /);
  });

  it("tells on the row and in the cluster dialog that a stored password sits in a locked keyring", async () => {
    const name = "Locked keyring";
    const secret = "behind-the-lock";
    const reason = "the stored password could not be read: the keyring is locked";
    const saved = await driver.invoke("kafka_save_cluster", {
      name,
      bootstrapServers: ["127.0.0.1:1"],
      authMethod: "SASL_PLAIN",
      authConfig: { type: "Sasl", username: "locked-user" },
    });
    const id = saved.value.clusterId;
    const stored = await driver.invoke("store_credential", { serviceKey: `kafka:sasl:${id}`, account: "locked-user@127.0.0.1:1", secret });
    assert.equal(stored.ok, true, JSON.stringify(stored));
    const block = `[data-testid=cluster-block][data-cluster-name="${name}"]`;
    const attr = (css, a) => driver.execute("return document.querySelector(arguments[0])?.getAttribute(arguments[1]) ?? null", css, a);
    const rowRef = () => driver.treeRow(name);
    try {
      lockKeyring();
      assert.ok(keyringLocked());
      // As after a restart: the page learns of the password while the keyring is locked.
      await driver.execute("location.reload()");
      await driver.waitFor(() => driver.execute("return document.readyState === 'complete' && !!document.querySelector(arguments[0])", block), 20000);

      // The test's bus starts the desktop's prompter without a display, so the unlock is dismissed.
      await driver.waitFor(async () => {
        const status = await attr(block, "data-status");
        if (status === "error") return true;
        if (status !== "connecting") await driver.pointer(await rowRef(), 2).catch(() => {});
        return driver.waitFor(async () => (await attr(block, "data-status")) === "error", 5000).catch(() => false);
      }, 30000);
      assert.equal(await attr(block, "data-connection-error"), reason);
      assert.equal(await attr(`${block} [data-testid=tree-node-error]`, "title"), reason);

      if ((await attr("[data-testid=activity-log-panel]", "data-open")) !== "true") {
        await driver.click(await driver.find("[data-testid=activity-log-toggle]"));
      }
      await driver.type("input[aria-label='Log-Einträge durchsuchen']", `Failed to connect to cluster "${name}"`);
      const details = await driver.waitFor(() =>
        driver.execute(`const row = [...document.querySelectorAll('[data-testid=activity-log-row]')].find((r) => r.innerText.includes(arguments[0]));
          if (!row) return null;
          if (row.dataset.level !== "error") return "level " + row.dataset.level;
          if (row.getAttribute("aria-pressed") !== "true") row.click();
          return document.querySelector('[data-testid=activity-log-details]')?.innerText ?? null;`, `Failed to connect to cluster "${name}"`),
      );
      assert.ok(details.includes(reason), details);

      await driver.pointer(await rowRef(), 1, 2);
      await driver.click(await driver.waitFor(() => driver.find("[data-testid=tree-menu-edit]")));
      const note = await driver.waitFor(() => driver.execute("return document.querySelector('[data-testid=unreadable-password]')?.innerText ?? null"));
      assert.match(note, /The stored password could not be read\s+the keyring is locked/);
      assert.equal(await driver.execute("return !!document.querySelector('[data-testid=cluster-password]') && !document.querySelector('[data-testid=stored-password]')"), true);
      await driver.click(await driver.find("[data-testid=cluster-cancel]"));
      await driver.waitFor(async () => !(await driver.execute("return !!document.querySelector('[data-testid=cluster-dialog]')")));

      const seen = await driver.execute("return JSON.stringify(Object.entries(localStorage)) + document.body.innerText");
      assert.ok(!seen.includes(secret));
    } finally {
      // Later journeys on this bus store passwords of their own.
      unlockKeyring();
      assert.ok(!keyringLocked());
      await driver.invoke("kafka_delete_cluster", { clusterId: id });
    }
  });
});

// The test keyring's "login" collection, locked over D-Bus as a desktop session
// does. Unlocking it without a prompt goes through the keyring's internal
// interface, which needs one connection for the session and the call, so it
// runs in Python (python3-dbus).
const secrets = (...args) => {
  const r = spawnSync("gdbus", ["call", "--session", "--dest", "org.freedesktop.secrets", ...args], { encoding: "utf8" });
  assert.equal(r.status, 0, r.stderr);
  return r.stdout;
};
const keyringLocked = () =>
  secrets("--object-path", "/org/freedesktop/secrets/collection/login", "--method", "org.freedesktop.DBus.Properties.Get",
    "org.freedesktop.Secret.Collection", "Locked").includes("true");
const lockKeyring = () =>
  secrets("--object-path", "/org/freedesktop/secrets", "--method", "org.freedesktop.Secret.Service.Lock", "['/org/freedesktop/secrets/collection/login']");
const unlockScript = `import dbus
svc = dbus.SessionBus().get_object("org.freedesktop.secrets", "/org/freedesktop/secrets")
service = dbus.Interface(svc, "org.freedesktop.Secret.Service")
_, session = service.OpenSession("plain", dbus.String("", variant_level=1))
secret = dbus.Struct((session, dbus.ByteArray(b""), dbus.ByteArray(b"orvane-test"), "text/plain"), signature="oayays")
dbus.Interface(svc, "org.gnome.keyring.InternalUnsupportedGuiltRiddenInterface").UnlockWithMasterPassword(
    "/org/freedesktop/secrets/collection/login", secret)`;
const unlockKeyring = () => {
  const r = spawnSync("/usr/bin/python3", ["-c", unlockScript], { encoding: "utf8" });
  assert.equal(r.status, 0, r.stderr);
};
