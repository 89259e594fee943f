// Which inline results the editor shows, and after which line.
import type { DslStatement } from "../query";
import type { ConsumerMessageCache, RegisteredConsumer } from "../stores/consumerAtoms";
import type { RunningQuery } from "./runningQueries";

export const ZONE_HEADER_PX = 36;
export const ZONE_FOOTER_PX = 16;
export const DEFAULT_RESULT_HEIGHT = 200;

export interface ZoneLayout {
  height: number;
  expanded: boolean;
}

export interface PlannedZone {
  consumerId: string;
  topic: string;
  live: boolean;
  lineNumber: number;
  height: number;
  isExpanded: boolean;
}

export interface ZoneInputs {
  running: ReadonlyMap<string, RunningQuery>;
  caches: ReadonlyMap<string, ConsumerMessageCache>;
  registry: ReadonlyMap<string, RegisteredConsumer>;
  statements: readonly DslStatement[];
  hidden: ReadonlySet<string>;
  /** What the user last chose per consumer. */
  layouts: ReadonlyMap<string, ZoneLayout>;
}

function lineFor(topic: string, consumerId: string, inputs: ZoneInputs): number {
  const named = inputs.statements.filter((s) => s.topicName === topic);
  if (named.length === 0) return inputs.running.get(consumerId)?.originalLine ?? 1;
  const wanted = inputs.registry.get(consumerId)?.source === "alert" ? "alert" : "query";
  return (named.find((s) => s.type === wanted) ?? named[0]).line;
}

/**
 * Live results first; then stopped caches with messages, at most one per topic.
 * The newest stopped cache wins, so a re-run's result replaces the one before it.
 */
export function planZones(inputs: ZoneInputs): PlannedZone[] {
  const picked: { consumerId: string; topic: string; live: boolean }[] = [];
  const topics = new Set<string>();
  for (const q of inputs.running.values()) {
    if (inputs.hidden.has(q.consumerId)) continue;
    picked.push({ consumerId: q.consumerId, topic: q.topicName, live: true });
    topics.add(q.topicName);
  }
  const taken = new Set(picked.map((p) => p.consumerId));
  for (const [consumerId, cache] of [...inputs.caches].reverse()) {
    if (cache.messages.length === 0 || inputs.hidden.has(consumerId) || taken.has(consumerId) || topics.has(cache.topic)) continue;
    picked.push({ consumerId, topic: cache.topic, live: false });
    taken.add(consumerId);
    topics.add(cache.topic);
  }
  return picked.map((p) => {
    const layout = inputs.layouts.get(p.consumerId);
    const hasMessages = (inputs.caches.get(p.consumerId)?.messages.length ?? 0) > 0;
    return {
      ...p,
      lineNumber: lineFor(p.topic, p.consumerId, inputs),
      height: layout?.height ?? DEFAULT_RESULT_HEIGHT,
      isExpanded: layout ? layout.expanded : hasMessages,
    };
  });
}

export const zoneHeightPx = (z: Pick<PlannedZone, "height" | "isExpanded">) =>
  z.isExpanded ? ZONE_HEADER_PX + z.height + ZONE_FOOTER_PX : ZONE_HEADER_PX + ZONE_FOOTER_PX;
