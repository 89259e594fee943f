// What the window benchmarks share: starting the real program under Xvfb and
// measuring inside the page, where the user's frames are drawn.
import { Driver, newProfile, readBrokerEnv, stopDisplay } from "../../tests/e2e/harness.mjs";

export { readBrokerEnv };

/** Starts the program on a fresh profile; `close()` ends it and removes the profile. */
export async function startProgram() {
  const profile = newProfile();
  const driver = await Driver.start(profile);
  await driver.open();
  await driver.setTimeouts(600000);
  return {
    driver,
    profile,
    async close() {
      await driver.quit();
      profile.remove();
      stopDisplay();
    },
  };
}

/** Records the gaps between animation frames until `readFrameGaps` is called. */
export async function startFrameProbe(driver) {
  await driver.execute(`
    const probe = { gaps: [], last: performance.now(), on: true };
    window.__frameProbe = probe;
    const tick = (t) => { if (!probe.on) return; probe.gaps.push(t - probe.last); probe.last = t; requestAnimationFrame(tick); };
    requestAnimationFrame(tick);`);
}

/** Stops the frame probe and answers its gaps in milliseconds. */
export async function readFrameGaps(driver) {
  return driver.execute(`const p = window.__frameProbe; p.on = false; return p.gaps;`);
}

export function percentile(values, p) {
  if (values.length === 0) return 0;
  const sorted = [...values].sort((a, b) => a - b);
  return sorted[Math.min(sorted.length - 1, Math.ceil((p / 100) * sorted.length) - 1)];
}

/** Prints one figure the way every benchmark does. */
export function figure(name, value) {
  console.log(`${name}=${typeof value === "number" ? Math.round(value * 100) / 100 : value}`);
}
