import assert from "node:assert/strict";
import { after, before, describe, it } from "node:test";

import { Driver, newProfile, stopDisplay } from "./harness.mjs";

// The page's frame: title bar and theme, settings, the activity-log panel, and
// what of it survives a restart.
describe("the page's frame", () => {
  let profile;
  let driver;

  const restart = async () => {
    await driver.close();
    await driver.open();
    await driver.setTimeouts(30000);
    await driver.waitFor(() => driver.execute("return !!document.querySelector('[data-testid=title-bar]')"));
  };
  const attr = (css, name) => driver.execute(`const e = document.querySelector(arguments[0]); return e && e.getAttribute(arguments[1]);`, css, name);
  const rootIsDark = () => driver.execute("return document.documentElement.classList.contains('dark')");
  const pressCtrlBacktick = () => driver.pressKeys("\uE009", "`");
  const rowTexts = () => driver.execute("return [...document.querySelectorAll('[data-testid=activity-log-row]')].map((r) => r.innerText)");

  before(async () => {
    profile = newProfile();
    driver = await Driver.start(profile);
    await driver.open();
    await driver.setTimeouts(30000);
    await driver.waitFor(() => driver.execute("return !!document.querySelector('[data-testid=title-bar]')"));
  });

  after(async () => {
    await driver?.quit();
    profile?.remove();
    stopDisplay();
  });

  // The stored theme is applied just after the first paint: wait until root and toggle agree.
  const settledTheme = () =>
    driver.waitFor(async () => {
      const dark = await rootIsDark();
      return (await attr("[data-testid=theme-toggle]", "aria-label")) === (dark ? "Switch to light mode" : "Switch to dark mode") && { dark };
    });

  it("switches the theme from the title bar and keeps it across a restart", async () => {
    const startDark = (await settledTheme()).dark;
    const toggle = await driver.find("[data-testid=theme-toggle]");
    assert.equal(await attr("[data-testid=theme-toggle]", "aria-label"), startDark ? "Switch to light mode" : "Switch to dark mode");
    await driver.click(toggle);
    await driver.waitFor(async () => (await rootIsDark()) !== startDark);
    const stored = await driver.execute("return localStorage.getItem('orvane-theme')");
    assert.equal(stored, JSON.stringify(startDark ? "light" : "dark"));

    await restart();
    assert.equal((await settledTheme()).dark, !startDark);
    assert.equal(await attr("[data-testid=theme-toggle]", "aria-label"), startDark ? "Switch to dark mode" : "Switch to light mode");
  });

  it("opens the settings dialog and chooses the theme mode there", async () => {
    await driver.click(await driver.find("[data-testid=open-settings]"));
    const dialog = await driver.waitFor(() => driver.find("[data-testid=settings-dialog]"));
    // Visible once the opening animation has run.
    const text = await driver.waitFor(async () => {
      const t = await driver.text(dialog);
      return t.includes("Appearance") && t;
    });
    for (const part of ["Settings", "Appearance", "Light", "Dark", "System", "About", "Orvane v0.1.0", "A modern Kafka cluster management tool"]) {
      assert.ok(text.includes(part), `${part} in ${JSON.stringify(text)}`);
    }
    await driver.click(await driver.find("[data-testid=theme-mode-dark]"));
    await driver.waitFor(() => rootIsDark());
    assert.equal(await attr("[data-testid=theme-mode-dark]", "aria-pressed"), "true");
    await driver.click(await driver.find("[data-testid=theme-mode-light]"));
    await driver.waitFor(async () => !(await rootIsDark()));
    assert.equal(await driver.execute("return localStorage.getItem('orvane-theme')"), '"light"');

    await driver.click(await driver.find("[data-testid=settings-dialog] [data-slot=dialog-close]"));
    await driver.waitFor(() => driver.execute("return !document.querySelector('[data-testid=settings-dialog]')"));
  });

  it("toggles the activity log with Ctrl+` and keeps it open across a restart", async () => {
    assert.equal(await attr("[data-testid=activity-log-panel]", "data-open"), "false");
    await pressCtrlBacktick();
    await driver.waitFor(async () => (await attr("[data-testid=activity-log-panel]", "data-open")) === "true");
    await driver.waitFor(async () => (await rowTexts()).some((t) => t.includes("list_clusters completed")));
    assert.equal(await driver.execute("return localStorage.getItem('activityLog.orvane.panelOpen')"), "true");

    await restart();
    await driver.waitFor(async () => (await attr("[data-testid=activity-log-panel]", "data-open")) === "true");
    await pressCtrlBacktick();
    await driver.waitFor(async () => (await attr("[data-testid=activity-log-panel]", "data-open")) === "false");
    assert.equal(await driver.execute("return localStorage.getItem('activityLog.orvane.panelOpen')"), "false");
    await pressCtrlBacktick();
    await driver.waitFor(async () => (await attr("[data-testid=activity-log-panel]", "data-open")) === "true");
  });

  it("searches the log after typing stops and shows the German empty text", async () => {
    const search = await driver.find("input[aria-label='Log-Einträge durchsuchen']");
    await driver.request("POST", driver.s(`/element/${search}/value`), { text: "no-such-entry" });
    await driver.waitFor(() => driver.execute("return !!document.querySelector('[data-testid=activity-log-empty]')"), 3000);
    assert.equal(await driver.text(await driver.find("[data-testid=activity-log-empty]")), "Keine Einträge entsprechen dem Filter");
    await driver.request("POST", driver.s(`/element/${search}/value`), { text: "\uE003".repeat(20) });
    await driver.waitFor(async () => (await rowTexts()).length > 0);
  });

  it("logs a backend operation on a saved cluster under the cluster's name", async () => {
    const saved = await driver.invoke("kafka_save_cluster", {
      name: "Frame Test",
      bootstrapServers: ["127.0.0.1:1"],
      authMethod: "NONE",
      authConfig: { type: "None" },
    });
    assert.ok(saved.ok, JSON.stringify(saved));
    // The page reads the list at start.
    await restart();
    await driver.waitFor(() => driver.execute("return document.body.innerText.includes('Frame Test')"));
    const removed = await driver.invoke("kafka_delete_cluster", { clusterId: saved.value.clusterId });
    assert.ok(removed.ok, JSON.stringify(removed));
    await driver.waitFor(async () => (await rowTexts()).some((t) => t.includes("[Frame Test] delete_cluster completed")));
  });
});
