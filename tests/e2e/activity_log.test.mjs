import assert from "node:assert/strict";
import { existsSync, readFileSync } from "node:fs";
import { join } from "node:path";
import { after, before, describe, it } from "node:test";

import { Driver, newProfile, stopDisplay } from "./harness.mjs";

// The activity-log panel with real backend entries: level filters, details and
// the export written to a file.
describe("the activity-log panel", () => {
  let profile;
  let driver;
  let exportPath;

  const rows = () => driver.execute("return [...document.querySelectorAll('[data-testid=activity-log-row]')].map((r) => r.innerText)");
  const click = async (css) => driver.click(await driver.find(css));

  before(async () => {
    profile = newProfile();
    exportPath = join(profile.dir, "exports", "log.txt");
    profile.env.ORVANE_E2E_SAVE_PATH = exportPath;
    driver = await Driver.start(profile);
    await driver.open();
    await driver.setTimeouts(30000);
    await driver.waitFor(() => driver.execute("return !!document.querySelector('[data-testid=activity-log-toggle]')"));
    await click("[data-testid=activity-log-toggle]");
    await driver.waitFor(() => driver.execute("return document.querySelector('[data-testid=activity-log-panel]')?.getAttribute('data-open') === 'true'"));
    // One success and one failure from the backend.
    await driver.invoke("kafka_list_clusters", {});
    await driver.invoke("kafka_write_file", { path: profile.dir, content: "" });
    await driver.invoke("kafka_delete_cluster", { clusterId: "no-such-cluster" });
    await driver.waitFor(async () => (await rows()).some((t) => t.includes("delete_cluster completed")));
  });

  after(async () => {
    await driver?.quit();
    profile?.remove();
    stopDisplay();
  });

  it("hides and shows a level with its filter button", async () => {
    const before = await rows();
    assert.ok(before.some((t) => t.includes("list_clusters completed")));
    await click("[data-testid=log-level-info]");
    await driver.waitFor(async () => !(await rows()).some((t) => t.includes("list_clusters completed")));
    await click("[data-testid=log-level-info]");
    await driver.waitFor(async () => (await rows()).some((t) => t.includes("list_clusters completed")));
  });

  it("shows an entry's details", async () => {
    const row = await driver.execute(
      "return [...document.querySelectorAll('[data-testid=activity-log-row]')].findIndex((r) => r.innerText.includes('delete_cluster completed'))",
    );
    assert.ok(row >= 0);
    await driver.execute("document.querySelectorAll('[data-testid=activity-log-row]')[arguments[0]].click()", row);
    await driver.waitFor(() => driver.execute("return !!document.querySelector('[data-testid=activity-log-details]')"));
    const text = await driver.text(await driver.find("[data-testid=activity-log-details]"));
    assert.match(text, /delete_cluster completed/);
    assert.match(text, /api/);
  });

  it("exports the log to the chosen file", async () => {
    await driver.execute("[...document.querySelectorAll('button')].find((b) => b.innerText.includes('Logs exportieren')).click()");
    await driver.waitFor(() => existsSync(exportPath), 5000);
    const text = readFileSync(exportPath, "utf8");
    const lines = text.split("\n");
    assert.equal(lines[1], "Activity Log Export");
    assert.match(text, /\[INFO\] .*delete_cluster completed/);
    assert.match(text, /  Category: api/);
    assert.match(text, /End of Export/);
  });
});
