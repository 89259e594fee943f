import type { BrokerInfo } from "../bridge/types";

export interface BrokerHealth {
  allOnline: boolean;
  text: string;
}

// Broker ids seen in earlier answers, per cluster: a metadata answer lists only the
// brokers that are up, so a broker that went away is noticed against these.
const seenBrokers = new Map<string, Set<number>>();

export function forgetSeenBrokers() {
  seenBrokers.clear();
}

/**
 * Whether the answer lists every broker the page knows of: those of earlier answers
 * and, when the connect answer counted more, that many.
 */
export function brokerHealth(clusterId: string, brokers: readonly BrokerInfo[], brokerCountAtConnect?: number): BrokerHealth {
  const seen = seenBrokers.get(clusterId) ?? new Set<number>();
  seenBrokers.set(clusterId, seen);
  for (const b of brokers) seen.add(b.id);

  const online = new Set(brokers.map((b) => b.id));
  const missing = [...seen].filter((id) => !online.has(id)).sort((a, b) => a - b);
  const expected = Math.max(seen.size, brokerCountAtConnect ?? 0);
  const offline = expected - online.size;
  if (brokers.length === 0) return { allOnline: false, text: "No brokers online" };
  if (offline <= 0) return { allOnline: true, text: "All brokers online" };
  const which = missing.length > 0 ? `: ${missing.map((id) => `Broker ${id}`).join(", ")}` : "";
  return { allOnline: false, text: `${offline} of ${expected} brokers offline${which}` };
}
