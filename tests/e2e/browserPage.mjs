// Driving the message browser through the real page: a connected cluster, a
// browser tab on a topic, its controls and its status line. Shared by the
// browser journey and the browser window benchmark.
import { spawnSync } from "node:child_process";

export function kcat(bootstrap, args, input) {
  const r = spawnSync("kcat", ["-b", bootstrap, ...args], { input, timeout: 120000, maxBuffer: 1 << 28 });
  if (r.status !== 0) throw new Error(`kcat ${args.join(" ")}: ${r.stderr}`);
  return r.stdout;
}

export class BrowserPage {
  constructor(driver) {
    this.driver = driver;
  }

  exists(css) {
    return this.driver.execute("return !!document.querySelector(arguments[0])", css);
  }

  textOf(css) {
    return this.driver.execute("const e = document.querySelector(arguments[0]); return e ? e.innerText : null;", css);
  }

  // A button or other element with exactly this text, inside `scope`.
  async clickText(text, scope = "body", tag = "button") {
    const el = await this.driver.waitFor(() =>
      this.driver.execute(
        `return [...document.querySelectorAll(arguments[0] + " " + arguments[2])].find((e) => e.innerText.trim() === arguments[1] && !e.disabled) ?? null`,
        scope,
        text,
        tag,
      ),
    );
    await this.driver.click(Object.values(el)[0]);
  }

  // Sets a field's text as typing does, through the input event React listens to.
  async type(css, text) {
    await this.driver.type(css, text);
  }

  pointer(ref, clicks, button = 0) {
    return this.driver.pointer(ref, clicks, button);
  }

  // The tree draws only the rows in sight: this scrolls it until the row is drawn.
  treeRow(name) {
    return this.driver.treeRow(name, null, 20000);
  }

  async must(name, args) {
    const r = await this.driver.invoke(name, args);
    if (!r.ok) throw new Error(`${name}: ${JSON.stringify(r.error)}`);
    return r.value;
  }

  /** Creates topics through the backend, the cluster left saved but not connected. */
  async createTopics(name, bootstrap, topics) {
    const { clusterId } = await this.must("kafka_save_cluster", { name, bootstrapServers: [bootstrap], authMethod: "NONE", authConfig: { type: "None" } });
    await this.must("kafka_connect", { clusterId });
    for (const [topicName, numPartitions] of topics) {
      await this.must("kafka_create_topic", { clusterId, topicName, numPartitions, replicationFactor: 1 });
      await this.driver.waitFor(async () => (await this.driver.invoke("kafka_get_topic_details", { clusterId, topicName })).value?.partitionCount === numPartitions, 20000);
    }
    await this.must("kafka_disconnect", { clusterId });
    return clusterId;
  }

  /** Shows the saved cluster in the navigator and connects it there. */
  async connect(name) {
    await this.driver.execute("location.reload()");
    await this.driver.waitFor(() => this.driver.execute("return document.readyState === 'complete' && !!document.querySelector('[data-testid=navigator]')"), 20000);
    await this.pointer(await this.treeRow(name), 2);
    await this.driver.waitFor(
      () => this.driver.execute("return document.querySelector('[data-testid=cluster-block][data-cluster-name=\"' + arguments[0] + '\"]')?.dataset.status === 'connected'", name),
      20000,
    );
  }

  /** Opens a new browser tab on the topic the way the navigator does. */
  async openBrowser(topic) {
    const topics = await this.treeRow("Topics");
    const expanded = await this.driver.execute("return arguments[0].closest('[data-testid=tree-node]').getAttribute('aria-expanded') === 'true'", topics);
    if (!expanded) await this.driver.click(Object.values(topics)[0]);
    const row = await this.treeRow(topic);
    await this.driver.execute("arguments[0].scrollIntoView({ block: 'center' })", row);
    await this.pointer(row, 2);
    await this.driver.waitFor(() => this.exists("[data-testid=consumer-control-bar]"), 20000);
  }

  counts() {
    return this.textOf("[data-testid=status-counts]");
  }

  statusLine() {
    return this.textOf("[data-testid=status-line]");
  }

  waitCounts(text, timeout = 60000) {
    const matches = (t) => (text instanceof RegExp ? text.test(t ?? "") : t === text);
    return this.driver.waitFor(async () => matches(await this.counts()), timeout).catch(async (e) => {
      throw new Error(`status "${await this.counts()}" never became "${text}": ${e.message}`);
    });
  }

  async start(mode = "Earliest") {
    await this.clickText(mode, "[data-testid=consumer-control-bar]");
    await this.clickText("Start", "[data-testid=consumer-control-bar]");
    await this.driver.waitFor(async () => /LIVE|PAUSED/.test((await this.statusLine()) ?? ""), 30000);
  }

  async stop() {
    await this.clickText("Stop", "[data-testid=consumer-control-bar]");
    await this.driver.waitFor(() => this.exists("[data-testid=consumer-control-bar] button:not([disabled])"));
    await this.driver.waitFor(async () => !/LIVE|PAUSED/.test((await this.statusLine()) ?? ""));
  }
}
