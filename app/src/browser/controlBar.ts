// Rules of the consumer control bar, apart from its looks.
import type { ConsumeStartPosition } from "../bridge/types";

export type StartMode = "end" | "beginning" | "timestamp";

/** The highlighted mode: any kind this bar does not offer shows as Latest. */
export const shownMode = (start: ConsumeStartPosition): StartMode =>
  start.type === "beginning" || start.type === "timestamp" ? start.type : "end";

/** The Max box takes a leading decimal integer above 0 and refuses anything else. */
export function parseMaxMessages(text: string): number | null {
  const match = /^\d+/.exec(text);
  if (!match) return null;
  const n = Number.parseInt(match[0], 10);
  return n > 0 && Number.isSafeInteger(n) ? n : null;
}

/** The partition choice after a click on partition n. */
export function togglePartition(choice: "all" | number[], n: number): "all" | number[] {
  if (choice === "all") return [n];
  if (choice.includes(n)) {
    const rest = choice.filter((p) => p !== n);
    return rest.length === 0 ? "all" : rest;
  }
  return [...choice, n].sort((a, b) => a - b);
}

export const partitionLabel = (choice: "all" | number[]) => (choice === "all" ? "All" : choice.join(", "));
