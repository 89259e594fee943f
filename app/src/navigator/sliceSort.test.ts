import { describe, expect, it } from "vitest";
import { sortInSlices } from "./sliceSort";

// Deterministic pseudo-random keys with many ties, so stability shows.
function items(n: number) {
  let seed = n + 7;
  return Array.from({ length: n }, (_, i) => {
    seed = (seed * 1103515245 + 12345) % 2147483648;
    return { key: seed % Math.max(1, Math.floor(n / 3)), at: i };
  });
}
const byKey = (a: { key: number }, b: { key: number }) => a.key - b.key;

describe("sortInSlices", () => {
  it.each([0, 1, 63, 64, 65, 257, 1000, 5003])("orders %i items exactly as a stable sort does", async (n) => {
    const input = items(n);
    expect(await sortInSlices(input, byKey)).toEqual([...input].sort(byKey));
  });

  it("gives the thread back between slices and leaves its input alone", async () => {
    const input = items(3000);
    const before = [...input];
    let pauses = 0;
    const sorted = await sortInSlices(input, byKey, 0, async () => {
      pauses++;
    });
    expect(pauses).toBeGreaterThan(10);
    expect(sorted).toEqual([...input].sort(byKey));
    expect(input).toEqual(before);
  });
});
