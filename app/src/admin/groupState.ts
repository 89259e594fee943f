/** Colour family of a consumer group's state badge. */
export type StateTone = "green" | "yellow" | "red" | "neutral";

const toneOfState: Record<string, StateTone> = {
  stable: "green",
  preparingrebalance: "yellow",
  completingrebalance: "yellow",
  empty: "red",
  dead: "red",
};

/** Matches any spelling the cluster may use: "PreparingRebalance", "PREPARING_REBALANCE", ... */
export function groupStateTone(state: string): StateTone {
  const normalised = state.toLowerCase().replace(/[^a-z]/g, "");
  return Object.hasOwn(toneOfState, normalised) ? toneOfState[normalised] : "neutral";
}

export const stateToneClasses: Record<StateTone, string> = {
  green: "border-transparent bg-green-500/15 text-green-700 dark:text-green-400",
  yellow: "border-transparent bg-yellow-500/15 text-yellow-700 dark:text-yellow-400",
  red: "border-transparent bg-red-500/15 text-red-700 dark:text-red-400",
  neutral: "border-transparent bg-muted text-muted-foreground",
};

/**
 * The backend does not look the coordinator up and always sends 0, so 0 and
 * below mean "not known"; claiming "Broker 0" would name a broker that may not exist.
 */
export function coordinatorText(coordinatorId: number): string {
  return coordinatorId > 0 ? `Broker ${coordinatorId}` : "-";
}

/** Whole numbers with the locale's digit grouping. */
export function groupedNumber(value: number): string {
  return value.toLocaleString();
}
