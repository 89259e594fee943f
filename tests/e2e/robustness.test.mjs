// Seeded random calls through window.orvane.invoke: wrong kinds, missing and
// extra keys, huge strings, lone surrogates, NUL, deep nesting and unknown
// names. Every call must settle within a bound, as a result, a coded error or
// a refusal text, and the program must still answer afterwards.
import assert from "node:assert/strict";
import { after, before, describe, it } from "node:test";
import { mkdirSync } from "node:fs";
import { join } from "node:path";

import { Driver, newProfile, readBrokerEnv, stopDisplay } from "./harness.mjs";

const broker = readBrokerEnv();
const BATCHES = 12;
const CALLS_PER_BATCH = 250;
const BOUND_MS = 30000;

// Runs in the page: one batch of calls from a seed; returns what did not hold.
const FUZZ_BATCH = `
const [seed, count, bound, ctx, done] = arguments;
let s = seed >>> 0;
const rand = () => {
  s = (s + 0x6d2b79f5) >>> 0;
  let t = s;
  t = Math.imul(t ^ (t >>> 15), t | 1);
  t ^= t + Math.imul(t ^ (t >>> 7), t | 61);
  return ((t ^ (t >>> 14)) >>> 0) / 4294967296;
};
const int = (n) => Math.floor(rand() * n);
const pick = (list) => list[int(list.length)];
const CODES = ["CONNECTION_ERROR", "NOT_CONNECTED", "NOT_FOUND", "AUTH_ERROR", "TOPIC_ERROR", "CONSUMER_ERROR",
  "CONFIG_ERROR", "INTERNAL_ERROR", "READ_ONLY"];
const ARGS = {
  kafka_list_clusters: [],
  kafka_save_cluster: ["id", "name", "bootstrapServers", "authMethod", "authConfig", "useTls", "color", "group", "readOnly"],
  kafka_delete_cluster: ["clusterId"],
  kafka_write_file: ["path", "content"],
  kafka_connect: ["clusterId", "password", "keyPassword"],
  kafka_test_connection: ["bootstrapServers", "authMethod", "authConfig", "password", "keyPassword", "useTls"],
  kafka_disconnect: ["clusterId"],
  kafka_health_check: ["clusterId"],
  kafka_get_cluster_info: ["clusterId"],
  kafka_list_brokers: ["clusterId"],
  kafka_get_broker_config: ["clusterId", "brokerId"],
  kafka_get_broker_version: ["clusterId", "brokerId"],
  kafka_list_topics: ["clusterId"],
  kafka_get_topic_details: ["clusterId", "topicName"],
  kafka_get_topic_config: ["clusterId", "topicName"],
  kafka_update_topic_config: ["clusterId", "topicName", "configKey", "configValue"],
  kafka_create_topic: ["clusterId", "topicName", "numPartitions", "replicationFactor", "configs"],
  kafka_delete_topic: ["clusterId", "topicName"],
  kafka_list_consumer_groups: ["clusterId"],
  kafka_get_consumer_group_details: ["clusterId", "groupId"],
  kafka_start_consuming: ["clusterId", "topicName", "startFrom", "partitions", "bufferLimit", "groupId"],
  kafka_stop_consuming: ["clusterId", "consumerId"],
  kafka_pause_consuming: ["clusterId", "consumerId"],
  kafka_resume_consuming: ["clusterId", "consumerId"],
  kafka_publish_message: ["clusterId", "request"],
};
const NAMES = Object.keys(ARGS);

const word = () => Array.from({ length: 1 + int(12) }, () => String.fromCharCode(97 + int(26))).join("");
const uuid = () => "xxxxxxxx-xxxx-4xxx-8xxx-xxxxxxxxxxxx".replace(/x/g, () => int(16).toString(16));
const text = () => {
  switch (int(16)) {
    case 0: return "";
    case 1: return word() + String.fromCharCode(0xd800 + int(0x400)) + word();  // lone leading surrogate
    case 2: return String.fromCharCode(0xdc00 + int(0x400));                      // lone trailing surrogate
    case 3: return word() + "\\u0000" + word();
    case 4: return "x".repeat(50000 + int(250000));
    case 5: return "\\ud83d\\ude00 ünï \\" \\\\ " + word();
    default: return word();
  }
};
const nested = () => {
  const depth = 300 + int(900);
  let v = int(2) ? [] : {};
  for (let i = 0; i < depth; i++) v = int(2) ? [v] : { k: v };
  return v;
};
const anyValue = (depth = 0) => {
  switch (int(depth > 2 ? 6 : 9)) {
    case 0: return null;
    case 1: return int(2) === 0;
    case 2: return pick([0, -1, 1.5, 2147483648, -2147483649, 9007199254740991, -0, 1e300]);
    case 3: return int(1000);
    case 4: case 5: return text();
    case 6: return Array.from({ length: int(4) }, () => anyValue(depth + 1));
    case 7: return Object.fromEntries(Array.from({ length: int(4) }, () => [pick([word(), text()]), anyValue(depth + 1)]));
    default: return nested();
  }
};
// A value of the argument's own kind, so calls also get past the argument reader.
const fitting = (key, name) => {
  switch (key) {
    case "clusterId": return pick([ctx.clusterId, ctx.clusterId, uuid(), "", text()]);
    case "id": return pick([uuid(), text()]);
    case "bootstrapServers": return pick([[ctx.bootstrap], ["127.0.0.1:1"], [], [text()]]);
    case "authMethod": return pick(["NONE", "SASL_PLAIN", "SASL_SCRAM_256", "SASL_SCRAM_512", "SSL", "none", text()]);
    case "authConfig": return pick([{ type: "None" }, { type: "Sasl", username: text() }, { type: "Ssl", caPath: text() }, { type: "sasl" }, {}]);
    case "useTls": case "readOnly": return int(2) === 0;
    case "brokerId": case "numPartitions": case "replicationFactor": return pick([1, 0, -1, 1000, 2147483647]);
    case "path": return ctx.dir + "/f" + int(50);
    case "startFrom": return pick([{ type: "beginning" }, { type: "end" }, { type: "offset", partition: 0, offset: 5 },
      { type: "timestamp", timestamp: text() }, { type: "Offset" }, { partition: 1 }]);
    case "partitions": return Array.from({ length: int(3) }, () => pick([0, 1, -1, 2147483647]));
    case "bufferLimit": return pick([1, 100, 0, 18446744073709551615]);
    case "configs": return Object.fromEntries([[pick(["retention.ms", text()]), pick([text(), "1000"])]]);
    case "request": return { topicName: text(), value: text(), headers: pick([[], [{ key: text(), value: text() }], [{ key: 1 }]]),
      ...(int(2) ? { partition: pick([0, -1, 2147483648]) } : {}), ...(int(2) ? { key: text() } : {}) };
    default: return text();
  }
};
const argsFor = (name) => {
  if (int(20) === 0) return pick([null, 5, "text", [1, 2], nested()]);
  const out = {};
  for (const key of ARGS[name] ?? []) {
    if (int(10) < 3) continue;
    // The connected cluster is never saved over (that could lift its read-only
    // mark) nor deleted; files are written only into the test's folder.
    if (name === "kafka_save_cluster" && key === "id") { out.id = uuid(); continue; }
    if (name === "kafka_delete_cluster" && key === "clusterId") { out.clusterId = uuid(); continue; }
    if (name === "kafka_write_file" && key === "path") { out.path = int(4) ? fitting(key, name) : pick([null, 7, [ctx.dir], {}]); continue; }
    out[key] = int(10) < 6 ? fitting(key, name) : anyValue();
  }
  for (let i = int(3); i > 0; i--) {
    const key = pick(["app", "multiState", word(), text()]);
    if (!(ARGS[name] ?? []).includes(key)) out[key] = anyValue();
  }
  return out;
};
const nameOf = () => {
  if (int(10) > 0) return pick(NAMES);
  return pick([pick(NAMES).toUpperCase(), pick(NAMES) + " ", "kafka_" + word(), text(), ""]);
};

const problems = [];
const outcomes = { ok: 0, coded: 0, refused: 0 };
// Cut short and made well-formed: the driver cannot return a lone surrogate.
const shorten = (t) => t.slice(0, 300).replace(/[\\ud800-\\udbff](?![\\udc00-\\udfff])|(?<![\\ud800-\\udbff])[\\udc00-\\udfff]/g, "?");
const describe = (v) => { try { return shorten(JSON.stringify(v)); } catch { return shorten(String(v)); } };
const one = async () => {
  const name = nameOf();
  const args = argsFor(name);
  let timer;
  const limit = new Promise((resolve) => { timer = setTimeout(() => resolve({ hung: true }), bound); });
  const settled = window.orvane.invoke(name, args).then((value) => ({ value }), (error) => ({ error }));
  const r = await Promise.race([settled, limit]);
  clearTimeout(timer);
  const label = describe(name).slice(0, 60).replace(/[\\ud800-\\udfff]/g, "?");
  if (r.hung) problems.push("no answer within " + bound + " ms: " + label + " " + describe(args));
  else if (!("error" in r)) outcomes.ok++;
  else if (typeof r.error === "string") outcomes.refused++;
  else if (r.error && CODES.includes(r.error.code) && typeof r.error.message === "string") outcomes.coded++;
  else problems.push("not a coded error or refusal: " + label + " -> " + describe(r.error instanceof Error ? r.error.message : r.error));
};
// A few calls at a time, like a busy page.
let started = 0;
const worker = async () => { while (started < count) { started++; await one(); } };
// As JSON text, which the driver always carries.
const finish = (list) => done(JSON.stringify({ problems: list, outcomes }));
Promise.all(Array.from({ length: 24 }, worker)).then(() => finish(problems), (e) => finish([String(e)]));
`;

describe("the bridge under random calls", { skip: !broker && "ORVANE_BROKER_ENV is not set" }, () => {
  let profile;
  let driver;

  before(async () => {
    profile = newProfile();
    driver = await Driver.start(profile);
    await driver.open();
    await driver.setTimeouts(10 * 60 * 1000);
  });

  after(async () => {
    await driver?.quit();
    profile?.remove();
    stopDisplay();
  });

  it("settles every call with a result, a coded error or a refusal, and keeps answering", async () => {
    // A connected, read-only cluster: calls reach the bodies, writes are refused.
    const saved = await driver.invoke("kafka_save_cluster", {
      name: "fuzz",
      bootstrapServers: [broker.ORVANE_BROKER_PLAINTEXT],
      authMethod: "NONE",
      authConfig: { type: "None" },
      readOnly: true,
    });
    assert.ok(saved.ok, JSON.stringify(saved));
    const clusterId = saved.value.clusterId;
    assert.ok((await driver.invoke("kafka_connect", { clusterId })).ok);

    const ctx = { clusterId, bootstrap: broker.ORVANE_BROKER_PLAINTEXT, dir: join(profile.dir, "written") };
    mkdirSync(ctx.dir);
    const totals = { ok: 0, coded: 0, refused: 0 };
    const problems = [];
    for (let b = 0; b < BATCHES; b++) {
      const r = JSON.parse(await driver.executeAsync(FUZZ_BATCH, 1100 + b, CALLS_PER_BATCH, BOUND_MS, ctx));
      for (const k of Object.keys(totals)) totals[k] += r.outcomes[k];
      problems.push(...r.problems);
    }
    console.log(`fuzz calls=${BATCHES * CALLS_PER_BATCH} ok=${totals.ok} coded=${totals.coded} refused=${totals.refused}`);
    assert.deepEqual(problems.slice(0, 20), []);
    // The mix reached the bodies as well as the argument reader.
    assert.ok(totals.ok > 0 && totals.coded > 0 && totals.refused > 0, JSON.stringify(totals));

    const list = await driver.invoke("kafka_list_clusters", {});
    assert.ok(list.ok, JSON.stringify(list));
    assert.ok(list.value.clusters.some((c) => c.id === clusterId && c.readOnly === true));
    // The connected cluster is still read-only: no fuzz call lifted the guard.
    const refused = await driver.invoke("kafka_delete_topic", { clusterId, topicName: "i11-never" });
    assert.equal(refused.ok, false);
  });
});
