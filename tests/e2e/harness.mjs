// Drives the real desktop binary under Xvfb through WebKitWebDriver, speaking
// the W3C WebDriver protocol directly.
import { spawn } from "node:child_process";
import { mkdtempSync, readFileSync, rmSync } from "node:fs";
import { createServer } from "node:net";
import { tmpdir } from "node:os";
import { join, resolve } from "node:path";

const root = resolve(import.meta.dirname, "../..");
export const binary = process.env.ORVANE_BINARY ?? join(root, "build/orvane");

function freePort() {
  return new Promise((res, rej) => {
    const srv = createServer();
    srv.listen(0, "127.0.0.1", () => {
      const { port } = srv.address();
      srv.close(() => res(port));
    });
    srv.on("error", rej);
  });
}

// KEY=value lines of the test broker's env file; null when no broker was given.
export function readBrokerEnv(path = process.env.ORVANE_BROKER_ENV) {
  if (!path) return null;
  const env = {};
  for (const line of readFileSync(path, "utf8").split("\n")) {
    const m = /^\s*([A-Z0-9_]+)=(.*)$/.exec(line);
    if (m) env[m[1]] = m[2].replace(/^(["'])(.*)\1$/, "$2");
  }
  return env;
}

const sleep = (ms) => new Promise((r) => setTimeout(r, ms));

let xvfb = null;
export async function ensureDisplay() {
  if (process.env.DISPLAY) return;
  // -noreset: without it the server resets when its last client leaves, and a
  // program started during that reset cannot open the display. -displayfd: the
  // server picks a free display and names it on fd 3 once it takes clients.
  xvfb = spawn("Xvfb", ["-displayfd", "3", "-screen", "0", "1600x1000x24", "-nolisten", "tcp", "-noreset"], {
    stdio: ["ignore", "ignore", "ignore", "pipe"],
  });
  // A child left running must never keep the test process alive.
  xvfb.unref();
  const own = xvfb;
  process.on("exit", () => own.kill());
  const ready = own.stdio[3];
  let timer;
  const number = await new Promise((res, rej) => {
    timer = setTimeout(() => rej(new Error("Xvfb named no display within 30 s")), 30000);
    let text = "";
    ready.on("data", (d) => {
      text += d;
      if (text.includes("\n")) res(text.trim());
    });
    own.on("exit", (code) => rej(new Error(`Xvfb exited (${code}) before it took clients`)));
  }).finally(() => {
    clearTimeout(timer);
    ready.destroy();
  });
  process.env.DISPLAY = `:${number}`;
}
export function stopDisplay() {
  if (xvfb) xvfb.kill();
  xvfb = null;
}

// A profile: the config, data and cache folders the program sees.
export function newProfile() {
  const dir = mkdtempSync(join(tmpdir(), "orvane-e2e-"));
  return {
    dir,
    env: {
      XDG_CONFIG_HOME: join(dir, "config"),
      XDG_DATA_HOME: join(dir, "data"),
      XDG_CACHE_HOME: join(dir, "cache"),
    },
    // The program's web process may still be writing its caches while it exits.
    remove() {
      try {
        rmSync(dir, { recursive: true, force: true, maxRetries: 10, retryDelay: 200 });
      } catch {}
    },
  };
}

export class Driver {
  constructor(proc, base) {
    this.proc = proc;
    this.base = base;
    this.session = null;
  }

  static async start(profile) {
    await ensureDisplay();
    const port = await freePort();
    const proc = spawn("WebKitWebDriver", [`--port=${port}`], {
      env: { ...process.env, ...profile.env },
      stdio: ["ignore", "ignore", process.env.ORVANE_E2E_VERBOSE ? "inherit" : "ignore"],
    });
    proc.unref();
    process.on("exit", () => proc.kill());
    const base = `http://127.0.0.1:${port}`;
    for (let i = 0; i < 100; i++) {
      try {
        const r = await fetch(`${base}/status`);
        if (r.ok) return new Driver(proc, base);
      } catch {}
      await sleep(100);
    }
    proc.kill();
    throw new Error("WebKitWebDriver did not start");
  }

  async request(method, path, body) {
    // A driver that never answers fails the test here, not at the runner's limit.
    const r = await fetch(`${this.base}${path}`, {
      signal: AbortSignal.timeout(120000),
      method,
      headers: { "content-type": "application/json" },
      body: body === undefined ? undefined : JSON.stringify(body),
    }).catch((e) => {
      throw new Error(`${method} ${path}: ${e.message}`, { cause: e });
    });
    const json = await r.json().catch(() => ({}));
    if (!r.ok) {
      const err = new Error(`${method} ${path}: ${json.value?.error}: ${json.value?.message}`);
      err.webdriver = json.value?.error;
      throw err;
    }
    return json.value;
  }

  // Starts the program and waits for its page.
  async open() {
    const value = await this.request("POST", "/session", {
      capabilities: {
        alwaysMatch: {
          browserName: "orvane",
          "webkitgtk:browserOptions": { binary, args: ["--automation"] },
        },
      },
    });
    this.session = value.sessionId;
    await this.waitFor(() => this.execute("return document.readyState === 'complete' && !!window.orvane"), 20000);
  }

  // Ends the program; the window closing under the driver is expected.
  async close() {
    if (!this.session) return;
    try {
      await this.request("DELETE", `/session/${this.session}`);
    } catch {}
    this.session = null;
  }

  async quit() {
    await this.close();
    this.proc.kill();
  }

  s(path) {
    return `/session/${this.session}${path}`;
  }

  execute(script, ...args) {
    return this.request("POST", this.s("/execute/sync"), { script, args });
  }

  // Runs `window.orvane.invoke` and reports how the promise settled.
  async invoke(name, args) {
    return this.request("POST", this.s("/execute/async"), {
      script: `const done = arguments[arguments.length - 1];
        window.orvane.invoke(arguments[0], arguments[1]).then(
          (value) => done({ ok: true, value }),
          (error) => done({ ok: false, error: error instanceof Error ? { scriptError: String(error.message) } : error }));`,
      args: [name, args],
    });
  }

  async executeAsync(script, ...args) {
    return this.request("POST", this.s("/execute/async"), { script, args });
  }

  // Presses keys together as a chord: down in the order given, up in reverse.
  async pressKeys(...keys) {
    const actions = [...keys.map((value) => ({ type: "keyDown", value })), ...[...keys].reverse().map((value) => ({ type: "keyUp", value }))];
    await this.request("POST", this.s("/actions"), { actions: [{ type: "key", id: "keyboard", actions }] });
  }

  async setTimeouts(ms) {
    await this.request("POST", this.s("/timeouts"), { script: ms });
  }

  async find(css) {
    const v = await this.request("POST", this.s("/element"), { using: "css selector", value: css });
    return Object.values(v)[0];
  }

  async click(el) {
    await this.request("POST", this.s(`/element/${el}/click`), {});
  }

  async text(el) {
    return this.request("GET", this.s(`/element/${el}/text`));
  }

  async title() {
    return this.request("GET", this.s("/title"));
  }

  async screenshot() {
    return Buffer.from(await this.request("GET", this.s("/screenshot")), "base64");
  }

  async waitFor(fn, timeout = 10000) {
    const end = Date.now() + timeout;
    let last;
    while (Date.now() < end) {
      try {
        const v = await fn();
        if (v) return v;
      } catch (e) {
        last = e;
      }
      await sleep(100);
    }
    throw new Error(`timed out waiting${last ? `: ${last.message}` : ""}`);
  }
}

Driver.prototype.windowRect = function () {
  return this.request("GET", this.s("/window/rect"));
};
Driver.prototype.setWindowRect = function (rect) {
  return this.request("POST", this.s("/window/rect"), rect);
};

// The navigator draws only the rows in sight and its rows are flat: a row of a
// cluster is any row after that cluster's own row and before the next one. Finds
// the row named `name` (within `cluster` when given), scrolling the tree from the
// top when it is not drawn, and answers its element reference.
Driver.prototype.treeRow = function (name, cluster = null, timeout = 30000) {
  return this.waitFor(
    () =>
      this.executeAsync(
        `const [name, cluster, done] = arguments;
         const frames = () => new Promise((r) => requestAnimationFrame(() => requestAnimationFrame(r)));
         const scroller = document.querySelector('[data-testid=cluster-tree]');
         const scan = (state) => {
           for (const r of document.querySelectorAll('[data-testid=tree-row]')) {
             const own = r.closest('[data-testid=cluster-block]');
             if (own) state.cluster = own.getAttribute('data-cluster-name');
             if ((!cluster || state.cluster === cluster) && r.querySelector('[data-testid=tree-node-name]')?.textContent === name) return r;
           }
           return null;
         };
         (async () => {
           if (!scroller) return null;
           const first = document.querySelector('[data-testid=tree-row]');
           // Drawn already, with its cluster's row in sight: no scrolling.
           if (!cluster || document.querySelector('[data-testid=cluster-block][data-cluster-name="' + cluster + '"]')) {
             const found = scan({ cluster: null });
             if (found) return found;
           }
           scroller.scrollTop = 0;
           await frames();
           const state = { cluster: null };
           for (let guard = 0; guard < 2000; guard++) {
             const found = scan(state);
             if (found) return found;
             const before = scroller.scrollTop;
             scroller.scrollTop = before + Math.max(32, scroller.clientHeight - 64);
             await frames();
             if (scroller.scrollTop === before) return null;
           }
           return null;
         })().then(done, () => done(null));`,
        name,
        cluster,
      ),
    timeout,
  );
};

// Sets the text of the `index`th field matching `css` as typing does, through the
// input event the page listens to. (The driver's own typing sometimes loses the
// shift key after pointer actions: ":" turns ";".)
/**
 * Presses a mouse button `clicks` times over an element (2 for a double-click,
 * button 2 for the context menu); `reveal` scrolls it into the middle first,
 * for rows a long list put out of sight.
 */
Driver.prototype.pointer = async function (ref, clicks, button = 0, { reveal = false } = {}) {
  if (reveal) await this.execute("arguments[0].scrollIntoView({ block: 'center' })", ref);
  const actions = [{ type: "pointerMove", origin: ref, x: 0, y: 0 }];
  for (let i = 0; i < clicks; i++) actions.push({ type: "pointerDown", button }, { type: "pointerUp", button });
  await this.request("POST", this.s("/actions"), { actions: [{ type: "pointer", id: "mouse", parameters: { pointerType: "mouse" }, actions }] });
  await this.request("DELETE", this.s("/actions"));
};

Driver.prototype.type = async function (css, text, index = 0) {
  await this.waitFor(() => this.find(css));
  await this.execute(
    `const el = document.querySelectorAll(arguments[0])[arguments[2]];
     Object.getOwnPropertyDescriptor(HTMLInputElement.prototype, "value").set.call(el, arguments[1]);
     el.dispatchEvent(new Event("input", { bubbles: true }));`,
    css,
    text,
    index,
  );
};

// Code lenses are drawn anew whenever a running query's count moves, so the
// link found may be replaced before the click lands: find it and click again
// until a click takes. A link gone after a tried click means that click took.
Driver.prototype.clickLens = function (title, timeout = 20000) {
  let tried = false;
  return this.waitFor(async () => {
    const ref = await this.execute(
      "return [...document.querySelectorAll('.codelens-decoration a')].find((a) => a.textContent.startsWith(arguments[0])) ?? null",
      title,
    );
    if (!ref) return tried;
    tried = true;
    await this.click(Object.values(ref)[0]);
    return true;
  }, timeout);
};
