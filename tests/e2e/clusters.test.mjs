import assert from "node:assert/strict";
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
});
