// Sorting long lists a slice at a time, so the window keeps drawing frames while
// tens of thousands of names are put in the locale's order.

const SLICE_MS = 8;
const RUN = 64;

const nextTask = () => new Promise<void>((resolve) => setTimeout(resolve, 0));

/** A stable merge sort that pauses at points where it can stop. */
function* mergeSortSteps<T>(items: readonly T[], compare: (a: T, b: T) => number): Generator<void, T[]> {
  const n = items.length;
  let src = items.slice();
  for (let lo = 0; lo < n; lo += RUN) {
    const run = src.slice(lo, lo + RUN).sort(compare);
    for (let i = 0; i < run.length; i++) src[lo + i] = run[i];
    yield;
  }
  let dst = new Array<T>(n);
  for (let width = RUN; width < n; width *= 2) {
    for (let lo = 0; lo < n; lo += 2 * width) {
      const mid = Math.min(lo + width, n);
      const hi = Math.min(lo + 2 * width, n);
      let i = lo;
      let j = mid;
      for (let k = lo; k < hi; k++) {
        dst[k] = j >= hi || (i < mid && compare(src[i], src[j]) <= 0) ? src[i++] : src[j++];
        if ((k & 255) === 255) yield;
      }
    }
    [src, dst] = [dst, src];
  }
  return src;
}

/**
 * Sorts like a stable Array.prototype.sort, giving the page back its thread whenever a
 * slice of `sliceMs` is used up.
 */
export async function sortInSlices<T>(
  items: readonly T[],
  compare: (a: T, b: T) => number,
  sliceMs = SLICE_MS,
  pause: () => Promise<void> = nextTask,
): Promise<T[]> {
  const steps = mergeSortSteps(items, compare);
  let deadline = performance.now() + sliceMs;
  for (;;) {
    const step = steps.next();
    if (step.done) return step.value;
    if (performance.now() >= deadline) {
      await pause();
      deadline = performance.now() + sliceMs;
    }
  }
}
