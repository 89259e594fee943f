// Navigator steps shared by the editor journeys and the editor benchmark.
export const ELEMENT = "element-6066-11e4-a52e-4f735466cecf";

export const elementId = (ref) => ref[ELEMENT] ?? Object.values(ref)[0];

/** The navigator row showing `name`, once it is there. */
export const rowRef = (driver, name) =>
  driver.waitFor(() =>
    driver.execute(
      "return [...document.querySelectorAll('[data-testid=tree-row]')].find((r) => r.querySelector('[data-testid=tree-node-name]')?.textContent === arguments[0]) ?? null",
      name,
    ),
  );

export const doubleClick = (driver, ref) => driver.pointer(ref, 2);

const statusOf = (driver) => driver.execute("return document.querySelector('[data-testid=cluster-block]')?.getAttribute('data-status')");

/**
 * Double-clicks a cluster's row and waits until the page says it is connected.
 * The tree may redraw between finding the row and the click; then it tries again.
 */
export async function connectCluster(driver, name) {
  await driver.waitFor(async () => {
    const status = await statusOf(driver);
    if (status === "connected") return true;
    if (status !== "connecting") await doubleClick(driver, await rowRef(driver, name)).catch(() => {});
    return driver.waitFor(async () => (await statusOf(driver)) === "connected", 10000).catch(() => false);
  }, 40000);
}
