// Filter and alert-matching throughput of the page's query module.
// Prints name=value lines; run through run.mjs.
import { useAlertStore } from "../../app/src/query/alertStore";
import { matchesAllFilters } from "../../app/src/query/filters";
import { installMemoryStorage } from "../../app/src/query/memoryStorage";
import { parseDsl } from "../../app/src/query/parser";
import type { AlertDefinition, ConsumedMessage, KafkaMessage, MessageFilter } from "../../app/src/query/types";

let seed = 42;
const rand = () => {
  seed = (seed * 1664525 + 1013904223) >>> 0;
  return seed / 2 ** 32;
};
const pick = <T>(xs: readonly T[]): T => xs[Math.floor(rand() * xs.length)];
const words = ["alpha", "bravo", "charlie", "delta", "echo", "foxtrot", "golf", "hotel", "india", "juliet", "kilo", "lima"];
const sentence = (n: number) => Array.from({ length: n }, () => pick(words)).join(" ");

function makeValue(i: number): string {
  const items = Array.from({ length: 2 + Math.floor(rand() * 3) }, (_, k) => ({
    sku: `SKU-${(i * 7 + k) % 10000}`,
    name: `${pick(words)} ${pick(words)}`,
    qty: 1 + Math.floor(rand() * 5),
    price: Math.round(rand() * 10000) / 100,
  }));
  return JSON.stringify({
    orderId: `ord-${String(i).padStart(7, "0")}`,
    status: pick(["created", "paid", "shipped", "failed", "refunded", "cancelled"]),
    createdAt: new Date(1714560000000 + i * 1000).toISOString(),
    customer: {
      id: 100000 + (i % 5000),
      name: `${pick(words)} ${pick(words)}`,
      email: `user${i % 5000}@example.com`,
      tier: pick(["gold", "silver", "bronze", "none"]),
      address: { street: `${1 + (i % 200)} ${pick(words)} street`, city: pick(words), zip: String(10000 + (i % 89999)), country: pick(["DE", "FR", "NL", "PL"]) },
    },
    items,
    total: Math.round(items.reduce((s, it) => s + it.qty * it.price, 0) * 100) / 100,
    currency: "EUR",
    payment: { method: pick(["card", "invoice", "paypal"]), provider: pick(words), authorized: rand() < 0.9, attempts: 1 + Math.floor(rand() * 3) },
    notes: rand() < 0.05 ? `gateway timeout after ${Math.floor(rand() * 30)}s, ${sentence(8)}` : sentence(12),
    tags: Array.from({ length: 1 + Math.floor(rand() * 4) }, () => pick(words)),
    trace: { traceId: Math.floor(rand() * 2 ** 52).toString(16).padStart(16, "0"), spanId: Math.floor(rand() * 2 ** 32).toString(16) },
    schemaVersion: 3,
  });
}

function makeMessage(i: number): KafkaMessage {
  return {
    topic: "orders",
    partition: i % 12,
    offset: 1_000_000 + i,
    timestamp: new Date(1714560000000 + i * 1000).toISOString().replace("Z", "+00:00"),
    timestampType: "CREATE_TIME",
    key: `order-${i % 50000}`,
    keyFormat: "text",
    value: makeValue(i),
    valueFormat: "json",
    headers: [
      { key: "trace-id", value: Math.floor(rand() * 2 ** 52).toString(16) },
      { key: "source", value: pick(["billing", "shop", "warehouse", "support"]) },
      { key: "content-type", value: "application/json" },
    ],
  };
}

const median = (xs: number[]) => [...xs].sort((a, b) => a - b)[Math.floor(xs.length / 2)];

function timePasses(run: () => number, passes = 9): { ms: number; hits: number } {
  let hits = 0;
  for (let i = 0; i < 3; i++) hits = run();
  const times: number[] = [];
  for (let i = 0; i < passes; i++) {
    const t = performance.now();
    hits = run();
    times.push(performance.now() - t);
  }
  return { ms: median(times), hits };
}

const filter = (f: Partial<MessageFilter>): MessageFilter => ({ id: "filter-0-bench", label: "", enabled: true, type: "text", ...f });

function filterPass(messages: KafkaMessage[], filters: MessageFilter[]) {
  return () => {
    let n = 0;
    for (const m of messages) if (matchesAllFilters(m, filters)) n++;
    return n;
  };
}

const out = (name: string, value: number, digits = 1) => console.log(`${name}=${value.toFixed(digits)}`);

const N = 50_000;
const messages = Array.from({ length: N }, (_, i) => makeMessage(i));
const avgBytes = messages.reduce((s, m) => s + m.value.length, 0) / N;
out("messages", N, 0);
out("value_bytes_avg", avgBytes, 0);

const cases: [string, MessageFilter[]][] = [
  ["filter_text_ms_50k", [filter({ type: "text", value: "Timeout", operator: "contains" })]],
  ["filter_key_ms_50k", [filter({ type: "key", value: "ORDER-4", operator: "startsWith" })]],
  ["filter_regex_ms_50k", [filter({ type: "text", value: '"status":"(failed|refunded)"', operator: "regex" })]],
  ["filter_jsonpath_ms_50k", [filter({ type: "jsonPath", value: "value.customer.tier = 'gold'" })]],
  ["filter_header_ms_50k", [filter({ type: "header", headerKey: "source", headerValue: "billing", operator: "equals" })]],
  // More JSON paths: a member near the end of the value, a list element, a number comparison.
  ["filter_jsonpath_last_member_ms_50k", [filter({ type: "jsonPath", value: "value.schemaVersion >= 3" })]],
  ["filter_jsonpath_list_ms_50k", [filter({ type: "jsonPath", value: "value.items.1.qty > 2" })]],
  ["filter_jsonpath_missing_member_ms_50k", [filter({ type: "jsonPath", value: "value.customer.vip = true" })]],
];
for (const [name, filters] of cases) {
  const { ms, hits } = timePasses(filterPass(messages, filters));
  out(name, ms);
  console.error(`# ${name}: ${hits} of ${N} passed`);
}

// The same JSON path when every value has to be parsed in full (values not marked json).
const unmarked = messages.map((m) => ({ ...m, valueFormat: "text" as const }));
out("filter_jsonpath_full_parse_ms_50k", timePasses(filterPass(unmarked, cases[3][1]), 5).ms);

// matchAlerts: 10,000 messages against 20 alert definitions watching their topic.
installMemoryStorage();
const conditionSets: MessageFilter[][] = [
  [filter({ type: "text", value: "timeout" })],
  [filter({ type: "key", value: "order-1", operator: "startsWith" })],
  [filter({ type: "jsonPath", value: "value.status = 'failed'" })],
  [filter({ type: "jsonPath", value: "value.total > 400" })],
  [filter({ type: "header", headerKey: "source", headerValue: "support" })],
  [filter({ type: "partition", partition: 3 }), filter({ type: "jsonPath", value: "value.payment.authorized = false" })],
  [filter({ type: "text", value: "refund(ed)?", operator: "regex" })],
  [filter({ type: "isJson", boolValue: false })],
  [filter({ type: "jsonPath", value: "value.customer.address.country = 'PL'" }), filter({ type: "jsonPath", value: "value.customer.tier = 'gold'" })],
  [filter({ type: "jsonPath", value: "value.payment.attempts >= 3" })],
];
const whereTexts = [
  "value.status = 'cancelled' AND value.total > 100",
  "value.customer.tier = 'gold' AND value.payment.method = 'invoice'",
  "value.notes CONTAINS 'timeout'",
  "key ENDS_WITH '77'",
  "value.items[0].qty >= 5",
  "NOT value.payment.authorized = true",
  "partition = 7 AND value.currency != 'EUR'",
  "value.customer.email STARTS_WITH 'user42'",
  "value.tags CONTAINS 'kilo' OR value.status = 'refunded'",
  "value.schemaVersion != 3",
];
const now = "2026-01-01T00:00:00.000Z";
const definitions: AlertDefinition[] = [
  ...conditionSets.map((conditions, i) => ({
    id: `alert-form-${i}`,
    clusterId: i % 2 ? "cluster-a" : "cluster-b",
    name: `form ${i}`,
    topicName: "orders",
    conditions,
    enabled: true,
    offset: "latest" as const,
    createdAt: now,
    updatedAt: now,
  })),
  ...whereTexts.map((w, i) => {
    const s = parseDsl(`ALERT 'w${i}' FROM topic('orders') WHERE ${w}`).statements[0];
    return {
      id: `alert-dsl-${i}`,
      clusterId: i % 2 ? "cluster-a" : "cluster-b",
      name: `w${i}`,
      topicName: "orders",
      whereCondition: s.whereCondition,
      sourceQueryFileId: "qf-bench",
      enabled: true,
      offset: s.offset,
      createdAt: now,
      updatedAt: now,
    };
  }),
];
const byCluster = new Map<string, AlertDefinition[]>();
for (const d of definitions) byCluster.set(d.clusterId, [...(byCluster.get(d.clusterId) ?? []), d]);
const flush: ConsumedMessage[] = messages.slice(0, 10_000).map((message) => ({ consumerId: "bench", message }));
const store = useAlertStore.getState();
const { ms, hits } = timePasses(() => store.matchAlerts(flush, new Map(), byCluster, now).length, 7);
out("match_alerts_msgs_per_s", 10_000 / (ms / 1000), 0);
out("match_alerts_ms_10k", ms);
console.error(`# matchAlerts: ${hits} matches per 10,000 messages`);
