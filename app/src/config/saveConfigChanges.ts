import { rejectionText } from "../bridge/rejection";
import type { ConfigChange } from "./configChanges";

export interface SaveSteps {
  update: (change: ConfigChange) => Promise<unknown>;
  progress: (current: number, total: number) => void;
  saved: (change: ConfigChange) => void;
  failed: (change: ConfigChange, text: string) => void;
}

/** Saves the changes strictly one after the other; a failure does not stop the rest. Answers the failure lines. */
export async function saveConfigChanges(changes: readonly ConfigChange[], steps: SaveSteps): Promise<string[]> {
  const failures: string[] = [];
  for (const [index, change] of changes.entries()) {
    steps.progress(index + 1, changes.length);
    try {
      await steps.update(change);
      steps.saved(change);
    } catch (e) {
      const text = rejectionText(e);
      steps.failed(change, text);
      failures.push(`${change.key}: ${text}`);
    }
  }
  return failures;
}
