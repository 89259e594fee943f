import { bridge } from "../bridge/orvane";

type WindowOp = "minimize" | "toggleMaximize" | "close" | "startDragging";

/** Asks the shell for a window operation; the outcome is neither awaited nor reported. */
export function windowOp(op: WindowOp): void {
  try {
    void bridge().window[op]().catch(() => {});
  } catch {
    // no shell around the page (a plain browser): nothing to move
  }
}
