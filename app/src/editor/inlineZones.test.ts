import { describe, expect, it } from "vitest";
import type { KafkaMessage } from "../bridge/types";
import { parseDsl } from "../query";
import type { ConsumerMessageCache, RegisteredConsumer } from "../stores/consumerAtoms";
import { buildRunningQueries } from "./runningQueries";
import { planZones, zoneHeightPx, type ZoneInputs } from "./inlineZones";

const { statements } = parseDsl("FROM topic('orders')\nALERT 'a' FROM topic('orders')\nFROM topic('logs')");
const cache = (topic: string, count: number): ConsumerMessageCache => ({
  topic,
  messages: Array.from({ length: count }, () => ({ topic }) as KafkaMessage),
  totalCount: count,
});
const consumer = (id: string, topic: string, source: RegisteredConsumer["source"] = "manual", clusterId = "c1"): [string, RegisteredConsumer] => [
  id,
  { id, clusterId, topic, source, messageCount: 0, startedAt: "", isPaused: false },
];

function inputs(registry: [string, RegisteredConsumer][], caches: [string, ConsumerMessageCache][], extra: Partial<ZoneInputs> = {}): ZoneInputs {
  const reg = new Map(registry);
  return {
    running: buildRunningQueries("c1", statements, reg),
    caches: new Map(caches),
    registry: reg,
    statements,
    hidden: new Set(),
    layouts: new Map(),
    ...extra,
  };
}
const brief = (z: ReturnType<typeof planZones>) => z.map((p) => [p.consumerId, p.live, p.lineNumber, p.isExpanded]);

describe("planZones", () => {
  it("shows live results first, then the newest stopped cache of each other topic", () => {
    const zones = planZones(
      inputs(
        [consumer("live", "orders")],
        [
          ["old-logs", cache("logs", 3)],
          ["new-logs", cache("logs", 1)],
          ["stopped-orders", cache("orders", 2)],
          ["empty", cache("metrics", 0)],
          ["live", cache("orders", 0)],
        ],
      ),
    );
    expect(brief(zones)).toEqual([
      ["live", true, 1, false],
      ["new-logs", false, 3, true],
    ]);
  });

  it("puts an alert consumer's result under the alert statement and a foreign topic's after line 1", () => {
    const zones = planZones(inputs([consumer("al", "orders", "alert"), consumer("x", "orders", "manual", "c2")], [["x", cache("elsewhere", 1)]]));
    expect(brief(zones)).toEqual([
      ["al", true, 2, false],
      ["x", false, 1, true],
    ]);
  });

  it("leaves hidden results out and keeps what the user chose for a zone's size", () => {
    const zones = planZones(
      inputs([consumer("a", "orders"), consumer("b", "logs")], [], {
        hidden: new Set(["a"]),
        layouts: new Map([["b", { height: 320, expanded: true }]]),
      }),
    );
    expect(zones).toEqual([{ consumerId: "b", topic: "logs", live: true, lineNumber: 3, height: 320, isExpanded: true }]);
    expect(zoneHeightPx(zones[0])).toBe(36 + 320 + 16);
    expect(zoneHeightPx({ height: 320, isExpanded: false })).toBe(52);
  });
});
