import assert from "node:assert/strict";
import { spawnSync } from "node:child_process";
import { chmodSync, existsSync, mkdtempSync, readFileSync, renameSync, rmSync, writeFileSync } from "node:fs";
import { tmpdir } from "node:os";
import { join } from "node:path";
import { after, before, describe, it } from "node:test";

import { Driver, newProfile, readBrokerEnv, stopDisplay } from "./harness.mjs";

// The browser's filters, columns and exports in the real window against the
// real broker. The fixture is written by an independent producer; the SQL file
// is loaded into a private PostgreSQL and the CSV read by a strict reader.

const envFile = process.env.ORVANE_BROKER_ENV;
const ELEMENT = "element-6066-11e4-a52e-4f735466cecf";
const PG_BIN = "/usr/lib/postgresql/15/bin";

const big = JSON.stringify({ data: "x".repeat(12000) });
const pretty = '{\n  "user": {\n    "name": "Zoë",\n    "id": 7\n  },\n  "n": 9007199254740993\n}';
// [key (undefined: none), value bytes (null: tombstone), headers]
const fixture = [
  { key: "it's quoted", value: '{"id": 9007199254740993, "price": 1.50}', headers: [["trace", "1"], ["trace", "2"]] },
  { key: "holds $q$ and '", value: "plain" },
  { key: "ends in '$q", value: 'comma, "quote" and\nline feed' },
  { key: "cr", value: "bare\rreturn" },
  { key: "pretty", value: pretty, headers: [["__proto__", "p"], ["10", "ten"], ["2", "two"]] },
  { key: "big", value: big },
  { key: "binary", value: Buffer.from([0xff, 0xfe, 0x00, 0x01]) },
  { key: "tomb", value: null },
  { key: undefined, value: "no key" },
  { key: "", value: "empty key" },
  { key: "ключ-ü", value: "日本語 ✓", headers: [["lang", "ja"]] },
];

// What the program holds of each fixture value: cut after 10,240 bytes, binary as Base64.
function heldValue(v) {
  if (v === null) return "";
  if (Buffer.isBuffer(v)) return v.toString("base64");
  return v.length > 10240 ? v.slice(0, 10240) : v;
}
const headerObject = (headers) => (headers ? Object.fromEntries(headers.map(([k, v]) => [k, v])) : null);

function produce(bootstrap, topic, dir) {
  fixture.forEach((m, i) => {
    const args = ["-P", "-b", bootstrap, "-t", topic, "-p", "0"];
    for (const [k, v] of m.headers ?? []) args.push("-H", `${k}=${v}`);
    let input;
    if (m.value === null) {
      // An empty file sends nothing; an empty value read from input with -Z is a null value.
      args.push("-K", "\t", "-Z");
      input = `${m.key}\t\n`;
    } else {
      const file = join(dir, `m${i}`);
      writeFileSync(file, m.value);
      if (m.key !== undefined) args.push("-k", m.key);
      args.push(file);
    }
    const r = spawnSync("kcat", args, { encoding: "utf8", timeout: 60000, input });
    assert.equal(r.status, 0, `kcat: ${r.stderr}`);
  });
}

// A private PostgreSQL on a Unix socket only, run by a user that is not root.
function startPostgres() {
  const dir = mkdtempSync(join(tmpdir(), "i13-pg-"));
  chmodSync(dir, 0o777);
  const asUser = process.getuid() === 0 ? ["runuser", "-u", "postgres", "--"] : [];
  const run = (cmd, ...args) => {
    const r = spawnSync(asUser[0] ?? cmd, [...asUser.slice(1), ...(asUser.length ? [cmd] : []), ...args], { encoding: "utf8", timeout: 120000 });
    return r;
  };
  const port = String(20000 + (process.pid % 10000));
  let r = run(`${PG_BIN}/initdb`, "-D", join(dir, "data"), "-E", "UTF8", "--locale=C.UTF-8", "-A", "trust");
  assert.equal(r.status, 0, r.stderr);
  r = run(`${PG_BIN}/pg_ctl`, "-D", join(dir, "data"), "-w", "-l", join(dir, "log"), "-o", `-k ${dir} -p ${port} -c listen_addresses=''`, "start");
  assert.equal(r.status, 0, r.stderr + readFileSync(join(dir, "log"), "utf8"));
  return {
    psql: (...args) => run(`${PG_BIN}/psql`, "-h", dir, "-p", port, "-d", "postgres", "-X", ...args),
    stop() {
      run(`${PG_BIN}/pg_ctl`, "-D", join(dir, "data"), "-m", "fast", "stop");
      rmSync(dir, { recursive: true, force: true });
    },
    dir,
  };
}

describe("filters, columns and export in the message browser", { skip: envFile ? false : "ORVANE_BROKER_ENV is not set" }, () => {
  let profile;
  let driver;
  let work;
  let clusterId;
  const topic = `i13-export-${process.pid}-${Date.now()}`;
  const bootstrap = envFile ? readBrokerEnv().ORVANE_BROKER_PLAINTEXT : "";

  const idOf = (ref) => ref[ELEMENT] ?? Object.values(ref)[0];
  const exists = (css) => driver.execute("return !!document.querySelector(arguments[0])", css);
  const textOf = (css) => driver.execute("const e = document.querySelector(arguments[0]); return e ? e.innerText.trim() : null;", css);
  const texts = (css) => driver.execute("return [...document.querySelectorAll(arguments[0])].map((e) => e.innerText.trim())", css);
  const click = async (css) => driver.click(await driver.waitFor(() => driver.find(css)));
  // The first visible element under `css` whose text is `text`.
  const byText = (css, text) =>
    driver.waitFor(() =>
      driver.execute(
        "return [...document.querySelectorAll(arguments[0])].find((e) => e.innerText.trim() === arguments[1] && e.getClientRects().length > 0) ?? null",
        css,
        text,
      ),
    );
  // Opens a menu and picks an entry. Entries fade in, so a script click picks
  // them; a press that did not open the menu is tried again.
  const choose = async (trigger, entry) => {
    await driver.waitFor(async () => {
      const picked = await driver.execute(
        "const e = [...document.querySelectorAll(arguments[0])].find((e) => arguments[1] === null || e.innerText.includes(arguments[1])); if (!e) return false; e.click(); return true;",
        entry.css,
        entry.text ?? null,
      );
      if (picked) return true;
      await click(trigger).catch(() => {});
      // Opened: the entry is there to pick on the next round.
      await driver.waitFor(() => driver.execute("return !!document.querySelector(arguments[0])", entry.css), 3000).catch(() => {});
      return false;
    }, 20000);
  };
  const clickText = async (css, text) => driver.click(idOf(await byText(css, text)));
  const type = (css, text, index = 0) => driver.type(css, text, index);
  const pointer = (ref, clicks, button = 0) => driver.pointer(ref, clicks, button, { reveal: true });
  const rowRef = (name, cluster = null) => driver.treeRow(name, cluster);
  const block = (name) => `[data-testid=cluster-block][data-cluster-name="${name}"]`;
  const counts = () => textOf("[data-testid=status-counts]");

  // Opens a browser on the topic of a connected cluster and reads it from Earliest.
  async function browseFromEarliest(clusterName, expected) {
    await pointer(await rowRef(topic, clusterName), 1, 2);
    await click("[data-testid=tree-menu-browse]");
    await driver.waitFor(() => exists("[data-testid=topic-browser]"), 20000);
    await clickText("[data-testid=consumer-control-bar] button", "Earliest");
    await clickText("[data-testid=consumer-control-bar] button", "Start");
    await driver.waitFor(async () => (await counts()) === `${expected} messages`, 60000).catch(async (e) => {
      if (process.env.I13_SHOT) writeFileSync(process.env.I13_SHOT, await driver.screenshot());
      throw new Error(`${e.message}; status line: ${await textOf("[data-testid=status-line]")}; error: ${await textOf("[data-testid=browser-error]")}`);
    });
    return clusterName;
  }

  // Saves a cluster, runs `setUp` with its id, then connects it through the navigator.
  async function connectCluster(name, setUp = async () => {}) {
    const saved = await driver.invoke("kafka_save_cluster", { name, bootstrapServers: [bootstrap], authMethod: "NONE", authConfig: { type: "None" } });
    assert.ok(saved.ok, JSON.stringify(saved));
    await setUp(saved.value.clusterId);
    await driver.execute("location.reload()");
    await driver.waitFor(() => exists("[data-testid=navigator]"), 20000);
    await pointer(await rowRef(name), 2);
    await driver.waitFor(() => exists(`${block(name)}[data-status=connected]`), 30000);
    await pointer(await rowRef("Topics", name), 1);
    return saved.value.clusterId;
  }

  // Exports through the menu; the shell's automation seam answers the dialog with one path.
  async function exportAs(label, savePath, target) {
    rmSync(savePath, { force: true });
    await clickText("[data-testid=status-line] button", "Export");
    await clickText("[data-testid=status-line] button", label);
    await driver.waitFor(async () => existsSync(savePath) && (await byText("[data-testid=status-line] button", "Export").then(() => true)), 30000);
    await driver.waitFor(() => driver.execute("return [...document.querySelectorAll('[data-testid=status-line] button')].some((b) => b.innerText.trim() === 'Export' && !b.disabled)"), 30000);
    renameSync(savePath, target);
    return readFileSync(target, "utf8");
  }

  before(async () => {
    work = mkdtempSync(join(tmpdir(), "i13-export-"));
    chmodSync(work, 0o755);
    profile = newProfile();
    profile.env.ORVANE_E2E_SAVE_PATH = join(work, "saved", "export.out");
    driver = await Driver.start(profile);
    await driver.open();
    await driver.setTimeouts(60000);
    await driver.waitFor(() => exists("[data-testid=navigator]"), 20000);
  });

  after(async () => {
    if (clusterId) await driver.invoke("kafka_delete_topic", { clusterId, topicName: topic }).catch(() => {});
    await driver?.quit();
    profile?.remove();
    stopDisplay();
    if (work) rmSync(work, { recursive: true, force: true });
  });

  it("exports the browsed fixture as JSON Lines, SQL that PostgreSQL loads and strict CSV", async () => {
    clusterId = await connectCluster("i13 export", async (id) => {
      assert.ok((await driver.invoke("kafka_connect", { clusterId: id })).ok);
      const created = await driver.invoke("kafka_create_topic", { clusterId: id, topicName: topic, numPartitions: 1, replicationFactor: 1 });
      assert.ok(created.ok, JSON.stringify(created));
      await driver.waitFor(async () => (await driver.invoke("kafka_get_topic_details", { clusterId: id, topicName: topic })).ok, 30000);
      produce(bootstrap, topic, work);
      await driver.invoke("kafka_disconnect", { clusterId: id });
    });
    await browseFromEarliest("i13 export", fixture.length);

    // The view is newest first, as the files are.
    const expected = fixture.map((m, offset) => ({ ...m, offset })).reverse();
    const savePath = profile.env.ORVANE_E2E_SAVE_PATH;

    const jsonl = await exportAs("JSON Lines (.jsonl)", savePath, join(work, "out.jsonl"));
    assert.ok(jsonl.endsWith("}\n") && !jsonl.endsWith("\n\n"));
    const lines = jsonl.slice(0, -1).split("\n");
    assert.equal(lines.length, fixture.length);
    lines.forEach((line, i) => {
      const row = JSON.parse(line);
      const m = expected[i];
      assert.equal(row.offset, m.offset);
      assert.equal(row.key, m.key);
      assert.deepEqual(row.headers, headerObject(m.headers) ?? undefined);
      if (m.key === "it's quoted") assert.ok(line.includes('"value":{"id":9007199254740993,"price":1.50}'), line);
      else if (m.key === "pretty") assert.ok(line.includes('"value":{"user":{"name":"Zoë","id":7},"n":9007199254740993}'), line);
      else assert.equal(row.value, heldValue(m.value));
    });
    // Header order kept, "__proto__" and number-like names included.
    assert.ok(lines.find((l) => l.includes('"key":"pretty"')).endsWith(',"headers":{"__proto__":"p","10":"ten","2":"two"}}'));

    const csv = await exportAs("CSV (.csv)", savePath, join(work, "out.csv"));
    const read = spawnSync(
      "python3",
      ["-c", "import csv,json,sys\nwith open(sys.argv[1], newline='', encoding='utf-8') as f: print(json.dumps(list(csv.reader(f, strict=True))))", join(work, "out.csv")],
      { encoding: "utf8" },
    );
    assert.equal(read.status, 0, read.stderr);
    const rows = JSON.parse(read.stdout);
    assert.deepEqual(rows[0], ["timestamp", "partition", "offset", "key", "value", "headers"]);
    assert.equal(rows.length, fixture.length + 1);
    rows.slice(1).forEach((row, i) => {
      const m = expected[i];
      assert.equal(row.length, 6);
      assert.deepEqual(row.slice(1, 5), ["0", String(m.offset), m.key ?? "", heldValue(m.value)]);
      assert.deepEqual(row[5] === "" ? null : JSON.parse(row[5]), headerObject(m.headers));
    });

    const sql = await exportAs("SQL Inserts (.sql)", savePath, join(work, "out.sql"));
    assert.ok(sql.startsWith(`-- Exported ${fixture.length} messages from topic "${topic}"\n`));
    chmodSync(join(work, "out.sql"), 0o644);
    const pg = startPostgres();
    try {
      const load = pg.psql("-v", "ON_ERROR_STOP=1", "--single-transaction", "-q", "-f", join(work, "out.sql"));
      assert.equal(load.status, 0, load.stderr);
      const q = pg.psql(
        "-At",
        "-c",
        `select json_agg(json_build_object('offset', "offset", 'key', key, 'value', value::text, 'headers', headers) order by "offset") from "${topic}"`,
      );
      assert.equal(q.status, 0, q.stderr);
      const got = JSON.parse(q.stdout);
      assert.equal(got.length, fixture.length);
      got.forEach((row, offset) => {
        const m = fixture[offset];
        assert.equal(row.key, m.key === "" || m.key === undefined ? null : m.key, `key at ${offset}`);
        if (m.value === null) assert.equal(row.value, null);
        else if (m.key === "it's quoted") assert.equal(row.value, '{"id": 9007199254740993, "price": 1.50}');
        else if (m.key === "pretty") assert.equal(row.value, '{"n": 9007199254740993, "user": {"id": 7, "name": "Zoë"}}');
        else assert.equal(JSON.parse(row.value), heldValue(m.value), `value at ${offset}`);
        assert.deepEqual(row.headers, headerObject(m.headers) ?? [], `headers at ${offset}`);
      });
    } finally {
      pg.stop();
    }

    // A folder that cannot be made: the failure shows in the view.
    rmSync(join(work, "saved"), { recursive: true, force: true });
    writeFileSync(join(work, "saved"), "");
    await clickText("[data-testid=status-line] button", "Export");
    await clickText("[data-testid=status-line] button", "CSV (.csv)");
    const shown = await driver.waitFor(() => driver.execute("return document.querySelector('[data-testid=browser-error]')?.title"), 30000);
    assert.match(shown, /^Export failed: /);
    rmSync(join(work, "saved"), { force: true });
  });
  const chips = () => texts("[data-testid=filter-chip]");
  const barCounts = () => textOf("[data-testid=filter-bar-counts]");
  const cardInput = (kind, css) => `[data-testid=filter-card][data-kind=${kind}] ${css}`;
  const headings = () => textOf("[data-testid=column-header]");
  const layoutKey = (id) => `kafka-columns-${id}:${topic}`;
  const stopAndCloseTab = async () => {
    await clickText("[data-testid=consumer-control-bar] button", "Stop");
    await byText("[data-testid=consumer-control-bar] button", "Start");
    await driver.execute("document.querySelector('[data-testid=tab] button[aria-label^=Close]').click()");
    await driver.waitFor(async () => !(await exists("[data-testid=topic-browser]"))).catch(async (e) => {
      if (process.env.I13_SHOT) writeFileSync(process.env.I13_SHOT, await driver.screenshot());
      throw e;
    });
  };

  it("adds, toggles and clears filters of every kind and shows the counts", async () => {
    await click("[data-testid=filter-bar-add]");
    await driver.waitFor(() => exists("[data-testid=filter-dialog]"));
    const kinds = ["text", "key", "jsonPath", "partition", "isJson", "header"];
    for (const kind of kinds) {
      await choose("[data-testid=filter-add]", { css: `[data-testid=filter-kind-${kind}]` });
      await driver.waitFor(async () => (await chips()).length === kinds.indexOf(kind) + 1);
    }
    await driver.waitFor(async () => (await chips()).length === 6);
    assert.deepEqual(await chips(), ["Text", "Key", "JSON Path", "Partition", "JSON", "Header"]);
    // A partition filter without a partition lets nothing pass.
    assert.equal(await barCounts(), `0/${fixture.length}`);
    await type(cardInput("partition", "input"), "0");
    await driver.waitFor(async () => (await barCounts()) === `3/${fixture.length}`);
    await type(cardInput("text", "input"), "9007199254740993");
    await driver.waitFor(async () => (await barCounts()) === `2/${fixture.length}`);
    await type(cardInput("header", "[data-testid=condition-header-key]"), "trace");
    await driver.waitFor(async () => (await barCounts()) === `1/${fixture.length}`);
    assert.deepEqual(await chips(), ["9007199254740993", "Key", "JSON Path", "P0", "JSON", "H: trace"]);
    assert.equal(await textOf("[data-testid=status-counts]"), `Showing 1 of ${fixture.length} buffered`);
    await click("[data-testid=filter-dialog-back]");
    await clickText("[data-testid=filter-chip]", "H: trace");
    await driver.waitFor(async () => (await barCounts()) === `2/${fixture.length}`);
    assert.equal(await textOf("[data-testid=filter-bar-enabled]"), "5");
    await click("[data-testid=filter-bar-add]");
    await click("[data-testid=filter-clear-all]");
    await driver.waitFor(async () => (await chips()).length === 0);
    assert.equal(await textOf("[data-testid=status-counts]"), `${fixture.length} messages`);
    await click("[data-testid=filter-dialog-back]");
  });

  it("keeps a column layout per cluster and topic, and filters from a visible virtual column", async () => {
    await clickText("[data-testid=status-line] button", "Columns");
    await click("[data-testid=column-add]");
    await type("[data-testid=column-new-label]", "User");
    await type("[data-testid=column-new-expression]", "user.name");
    await click("[data-testid=column-new-add]");
    await click("[data-testid=column-quick-header]");
    await type("[data-testid=column-new-label]", "Trace");
    await type("[data-testid=column-new-expression]", "trace");
    await click("[data-testid=column-new-add]");
    const labels = () => texts("[data-testid=column-label]");
    await driver.waitFor(async () => (await labels()).includes("Trace"));
    assert.deepEqual(await labels(), ["Time", "Offset", "Key", "Badges", "Partition", "User", "Trace", "Value"]);
    const rowButton = (label, button) =>
      driver.execute(
        "const r = [...document.querySelectorAll('[data-testid=column-row]')].find((r) => r.querySelector('[data-testid=column-label]')?.innerText === arguments[0]); r.querySelector(`[data-testid=${arguments[1]}]`).click();",
        label,
        button,
      );
    await rowButton("Trace", "column-up");
    await rowButton("Badges", "column-visibility");
    await driver.waitFor(async () => (await labels()).join() === "Time,Offset,Key,Badges,Partition,Trace,User,Value");
    assert.equal(await textOf("[data-testid=column-dialog-count]"), "6 of 8 visible · 2 virtual");
    await click("[data-testid=column-dialog-back]");
    assert.match(await headings(), /Trace\s+User\s+Value/);
    const rowText = (offset) => textOf(`[data-testid=message-row][data-offset="${offset}"]`);
    assert.match(await rowText(4), /Zoë/);
    assert.match(await rowText(0), /it's quoted\s+1\s/);

    // "From Column" on the JSON path column: compares with the empty text until edited.
    await click("[data-testid=filter-bar-add]");
    await choose("[data-testid=filter-from-column]", { css: "[data-testid=filter-column-entry]", text: "user.name" });
    await driver.waitFor(async () => (await barCounts()) === `0/${fixture.length}`);
    // A path the filter cannot read lets every message pass; the card says so.
    await type(cardInput("jsonPath", "input"), 'value.order-id = ""');
    await driver.waitFor(async () => (await barCounts()) === `${fixture.length}/${fixture.length}`);
    assert.match(await textOf("[data-testid=condition-problem]"), /every message passes/);
    await type(cardInput("jsonPath", "input"), 'value.user.name = "Zoë"');
    await driver.waitFor(async () => (await barCounts()) === `1/${fixture.length}`);
    assert.equal(await exists("[data-testid=condition-problem]"), false);
    await click("[data-testid=filter-clear-all]");
    await click("[data-testid=filter-dialog-back]");

    const stored = await driver.execute("return localStorage.getItem(arguments[0])", layoutKey(clusterId));
    assert.deepEqual(
      JSON.parse(stored).columns.map((c) => (c.kind === "builtin" ? `${c.columnId}:${c.visible}` : `${c.column.label}:${c.visible}`)),
      ["timestamp:true", "offset:true", "key:true", "badges:false", "partition:false", "Trace:true", "User:true", "value:true"],
    );

    // Closed and opened again, the browser of the topic has the same layout.
    await stopAndCloseTab();
    await browseFromEarliest("i13 export", fixture.length);
    assert.match(await headings(), /Trace\s+User\s+Value/);

    // Another cluster on the same broker starts from the default layout.
    await stopAndCloseTab();
    await connectCluster("i13 second");
    await browseFromEarliest("i13 second", fixture.length);
    assert.doesNotMatch(await headings(), /Trace|User/);

    // Reset removes the stored layout of the first cluster's topic.
    await stopAndCloseTab();
    await pointer(await rowRef("i13 export"), 2);
    await driver.waitFor(() => exists(`${block("i13 export")}[data-status=connected]`), 30000);
    await pointer(await rowRef("Topics", "i13 export"), 1);
    await browseFromEarliest("i13 export", fixture.length);
    assert.match(await headings(), /Trace\s+User/);
    await clickText("[data-testid=status-line] button", "Columns");
    await click("[data-testid=column-reset]");
    assert.equal(await driver.execute("return localStorage.getItem(arguments[0])", layoutKey(clusterId)), null);
    await click("[data-testid=column-dialog-back]");
    assert.doesNotMatch(await headings(), /Trace|User/);
  });
});
