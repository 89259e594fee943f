import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import { describeConditions, matchesLegacyAlert, shouldNotify, useAlertStore } from "./alertStore";
import { installMemoryStorage, type MemoryStorage } from "./memoryStorage";
import { makeMessage } from "./testMessages";
import type { AlertDefinition, ConsumedMessage, KafkaMessage, LegacyAlert, MessageFilter, TriggeredAlert } from "./types";

const store = () => useAlertStore.getState();
let storage: MemoryStorage;

beforeEach(() => {
  storage = installMemoryStorage();
  useAlertStore.setState({ alerts: new Map(), triggeredAlerts: new Map(), alertDefinitions: new Map() });
});
afterEach(() => {
  vi.restoreAllMocks();
  vi.useRealTimers();
});

const defs = (c: string) => store().alertDefinitions.get(c) ?? [];
const stored = (key: string) => JSON.parse(storage.getItem(key) ?? "null");
const pairs = (...messages: KafkaMessage[]): ConsumedMessage[] => messages.map((message) => ({ consumerId: "c-1", message }));

function formAlert(fields: Partial<AlertDefinition> & { conditions?: MessageFilter[] }): AlertDefinition {
  return {
    id: `alert-${Math.random()}`,
    clusterId: "A",
    name: "form",
    topicName: "orders",
    conditions: [],
    enabled: true,
    offset: "latest",
    createdAt: "2026-01-01T00:00:00.000Z",
    updatedAt: "2026-01-01T00:00:00.000Z",
    ...fields,
  };
}

describe("syncAlertsFromFile", () => {
  it("takes an ALERT statement over as an enabled definition in the stored key order", () => {
    store().syncAlertsFromFile("A", "qf-1", "ALERT 'a' FROM topic('t') WHERE value CONTAINS 'x'");
    const [d] = defs("A");
    expect(d).toMatchObject({
      clusterId: "A",
      name: "a",
      topicName: "t",
      whereCondition: { type: "function", name: "CONTAINS", field: ["value"], argument: "x" },
      sourceQueryFileId: "qf-1",
      enabled: true,
      offset: "latest",
    });
    expect(d.id).toMatch(/^alert-[0-9a-f-]{36}$/);
    expect(d.createdAt).toBe(d.updatedAt);
    expect(Object.keys(d)).toEqual([
      "id",
      "clusterId",
      "name",
      "topicName",
      "whereCondition",
      "sourceQueryFileId",
      "enabled",
      "offset",
      "createdAt",
      "updatedAt",
    ]);
    expect(stored("kafka-alert-definitions-A")).toEqual([d]);

    store().syncAlertsFromFile("A", "qf-1", "ALERT 'b' FROM topic('t') WHERE value CONTAINS 'x'");
    expect(defs("A")).toHaveLength(1);
    expect(defs("A")[0].name).toBe("b");
    expect(defs("A")[0].id).not.toBe(d.id);
    expect(defs("A")[0].enabled).toBe(true);
  });

  it("keeps id, enabled and createdAt of a kept name and takes the statement's other fields", () => {
    vi.useFakeTimers({ now: new Date("2026-01-01T00:00:00.000Z") });
    store().syncAlertsFromFile("A", "qf-1", "ALERT 'a' FROM topic('t') WHERE value CONTAINS 'x'");
    const first = defs("A")[0];
    store().toggleAlertDefinition("A", first.id);
    vi.setSystemTime(new Date("2026-01-02T00:00:00.000Z"));
    store().syncAlertsFromFile("A", "qf-1", "ALERT 'a' FROM topic('u') OFFSET earliest");
    expect(defs("A")).toEqual([
      {
        id: first.id,
        clusterId: "A",
        name: "a",
        topicName: "u",
        sourceQueryFileId: "qf-1",
        enabled: false,
        offset: "earliest",
        createdAt: "2026-01-01T00:00:00.000Z",
        updatedAt: "2026-01-02T00:00:00.000Z",
      },
    ]);
  });

  it("keeps one definition per name and file, other files' and form alerts untouched", () => {
    const form = formAlert({ id: "alert-form" });
    store().addAlertDefinition(form);
    store().syncAlertsFromFile("A", "qf-2", "ALERT 'dup' FROM topic('other')");
    store().syncAlertsFromFile(
      "A",
      "qf-1",
      "ALERT 'dup' FROM topic('t1')\nALERT '' FROM topic('t2')\nALERT 'dup' FROM topic('t3')\nFROM topic('q')",
    );
    expect(defs("A").map((d) => [d.name, d.topicName, d.sourceQueryFileId])).toEqual([
      ["form", "orders", undefined],
      ["dup", "other", "qf-2"],
      ["dup", "t3", "qf-1"],
    ]);
    // Deleting the statement deletes its definition at the next save.
    store().syncAlertsFromFile("A", "qf-1", "FROM topic('q')");
    expect(defs("A").map((d) => d.sourceQueryFileId ?? "form")).toEqual(["form", "qf-2"]);
  });

  it("changes nothing on a text with parse errors", () => {
    const warn = vi.spyOn(console, "warn").mockImplementation(() => {});
    store().syncAlertsFromFile("A", "qf-1", "ALERT 'a' FROM topic('t')");
    const before = defs("A");
    const writes = storage.writes.length;
    store().syncAlertsFromFile("A", "qf-1", "ALERT 'b' FROM Topic('t')");
    expect(defs("A")).toBe(before);
    expect(storage.writes.length).toBe(writes);
    expect(warn.mock.calls[0][0]).toBe("DSL parse errors during alert sync:");
    expect(warn.mock.calls[0][1]).toHaveLength(1);
  });
});

describe("definition operations", () => {
  it("updates, toggles, removes and marks read, writing each list", () => {
    vi.useFakeTimers({ now: new Date("2026-03-01T00:00:00.000Z") });
    const d = formAlert({ id: "alert-1" });
    store().addAlertDefinition(d);
    store().addAlertDefinition(formAlert({ id: "alert-2" }));
    store().updateAlertDefinition("A", "alert-1", { name: "renamed", topicName: "t2" });
    expect(defs("A")[0]).toMatchObject({ name: "renamed", topicName: "t2", updatedAt: "2026-03-01T00:00:00.000Z" });
    store().toggleAlertDefinition("A", "alert-1");
    expect(defs("A")[0].enabled).toBe(false);
    store().removeAlertDefinition("A", "alert-2");
    expect(stored("kafka-alert-definitions-A").map((x: AlertDefinition) => [x.id, x.enabled])).toEqual([["alert-1", false]]);

    const t = { id: "t1", alertId: "alert-1", alertName: "x", clusterId: "A", topicName: "t", message: makeMessage(), triggeredAt: "t", isRead: false };
    store().addTriggeredAlert(t);
    store().addTriggeredAlert({ ...t, id: "t2" });
    store().markAsRead("A", "t1");
    expect(stored("kafka-triggered-alerts-A").map((x: TriggeredAlert) => [x.id, x.isRead])).toEqual([
      ["t2", false],
      ["t1", true],
    ]);
  });

  it("loads stored lists before the first change of a cluster", () => {
    storage.setItem("kafka-alert-definitions-A", JSON.stringify([formAlert({ id: "alert-old" })]));
    store().addAlertDefinition(formAlert({ id: "alert-new" }));
    expect(stored("kafka-alert-definitions-A").map((x: AlertDefinition) => x.id)).toEqual(["alert-old", "alert-new"]);
  });

  it("loads all three lists, skipping malformed records, in the order clusters were first loaded", () => {
    const warn = vi.spyOn(console, "warn").mockImplementation(() => {});
    const legacy: LegacyAlert = { id: "l1", clusterId: "B", name: "old", topicName: "t", query: "timeout", enabled: true };
    storage.setItem("kafka-alerts-B", JSON.stringify([legacy, null, { ...legacy, query: 3 }]));
    storage.setItem(
      "kafka-alert-definitions-B",
      JSON.stringify([formAlert({ clusterId: "B" }), { id: "x" }, formAlert({ conditions: "no" as never }), formAlert({ conditions: [null] as never })]),
    );
    storage.setItem("kafka-triggered-alerts-B", "not json");
    store().loadAlerts("2");
    store().loadAlerts("B");
    store().loadAlerts("1");
    store().loadAlerts("B");
    expect(store().alerts.get("B")).toEqual([legacy]);
    expect(defs("B")).toHaveLength(1);
    expect(store().triggeredAlerts.get("B")).toEqual([]);
    expect([...store().alertDefinitions.keys()]).toEqual(["2", "B", "1"]);
    expect(warn).toHaveBeenCalled();
  });
});

describe("matchAlerts", () => {
  const T = "2026-05-01T10:00:00.000Z";

  it("records each match with the flush time, newest first, under the alert's cluster", () => {
    store().loadAlerts("A");
    store().loadAlerts("B");
    store().addAlertDefinition(formAlert({ id: "alert-a", name: "big", conditions: [{ id: "cond-1", type: "text", label: "Text", enabled: true, value: "error" }] }));
    const m1 = makeMessage({ value: "error one", offset: 1 });
    const m2 = makeMessage({ value: "error two", offset: 2 });
    const m3 = makeMessage({ value: "fine", offset: 3 });
    const recorded = store().matchAlerts(pairs(m1, m3, m2), undefined, undefined, T);
    expect(recorded.map((t) => t.message.offset)).toEqual([1, 2]);
    const list = store().triggeredAlerts.get("A")!;
    expect(list.map((t) => t.message.offset)).toEqual([2, 1]);
    expect(list[0]).toMatchObject({ alertId: "alert-a", alertName: "big", clusterId: "A", topicName: "orders", triggeredAt: T, isRead: false });
    expect(list[0].message).toBe(m2);
    expect(Object.keys(list[0])).toEqual(["id", "alertId", "alertName", "clusterId", "topicName", "message", "triggeredAt", "isRead"]);
    expect(store().triggeredAlerts.get("B")).toEqual([]);
    expect(stored("kafka-triggered-alerts-A")).toHaveLength(2);
  });

  it("matches by topic name alone, against every loaded cluster, and skips disabled alerts", () => {
    store().addAlertDefinition(formAlert({ id: "alert-a", clusterId: "A", conditions: [{ id: "c", type: "partition", label: "", enabled: true, partition: 0 }] }));
    store().addAlertDefinition(formAlert({ id: "alert-off", clusterId: "A", enabled: false, conditions: [{ id: "c", type: "text", label: "", enabled: true }] }));
    store().addAlertDefinition(formAlert({ id: "alert-other", clusterId: "B", topicName: "Orders", conditions: [{ id: "c", type: "text", label: "", enabled: true }] }));
    const recorded = store().matchAlerts(pairs(makeMessage({ topic: "orders" })), undefined, undefined, T);
    expect(recorded.map((t) => [t.alertId, t.clusterId])).toEqual([["alert-a", "A"]]);
  });

  it("prefers form conditions over a WHERE, and never matches an alert with neither", () => {
    store().syncAlertsFromFile("A", "qf-1", "ALERT 'no-where' FROM topic('orders')\nALERT 'w' FROM topic('orders') WHERE value.level = 'error'");
    store().addAlertDefinition(
      formAlert({
        id: "alert-both",
        conditions: [{ id: "c", type: "key", label: "", enabled: true, value: "k1" }],
        whereCondition: { type: "comparison", field: ["value", "level"], operator: "=", value: "never" },
      }),
    );
    const m = makeMessage({ key: "k1", value: '{"level":"error"}' });
    expect(store().matchAlerts(pairs(m), undefined, undefined, T).map((t) => t.alertName)).toEqual(["w", "form"]);
  });

  it("matches legacy alerts before definitions", () => {
    const legacy: LegacyAlert = { id: "l1", clusterId: "A", name: "legacy", topicName: "orders", query: "key contains 'err'", enabled: true };
    storage.setItem("kafka-alerts-A", JSON.stringify([legacy]));
    store().loadAlerts("A");
    store().addAlertDefinition(formAlert({ id: "alert-x", conditions: [{ id: "c", type: "text", label: "", enabled: true, value: "x" }] }));
    const names = store()
      .matchAlerts(pairs(makeMessage({ key: "ERROR-1", value: "x" }), makeMessage({ value: "error x" })), undefined, undefined, T)
      .map((t) => t.alertName);
    expect(names).toEqual(["legacy", "form", "form"]);
    expect(storage.getItem("kafka-alerts-A")).toBe(JSON.stringify([legacy]));
  });

  it("writes each touched cluster once per flush and ends as adding the records one by one would", () => {
    const alert = formAlert({ id: "alert-all", conditions: [{ id: "c", type: "text", label: "", enabled: true }] });
    const older = Array.from({ length: 60 }, (_, i) => ({
      id: `old-${i}`,
      alertId: "alert-all",
      alertName: "form",
      clusterId: "A",
      topicName: "orders",
      message: makeMessage({ offset: -1 - i }),
      triggeredAt: "t",
      isRead: true,
    }));
    storage.setItem("kafka-triggered-alerts-A", JSON.stringify(older));
    store().loadAlerts("A");
    store().addAlertDefinition(alert);
    const flush = pairs(...Array.from({ length: 70 }, (_, i) => makeMessage({ offset: i })));

    const writes = storage.writes.length;
    const recorded = store().matchAlerts(flush, undefined, undefined, T);
    expect(storage.writes.length - writes).toBe(1);
    expect(recorded).toHaveLength(70);

    // The same records added one at a time give the same list.
    const batched = store().triggeredAlerts.get("A")!;
    useAlertStore.setState({ triggeredAlerts: new Map([["A", older]]) });
    for (const t of recorded) store().addTriggeredAlert(t);
    expect(store().triggeredAlerts.get("A")).toEqual(batched);
    expect(batched).toHaveLength(100);
    expect(batched[0].message.offset).toBe(69);
    expect(batched[69].message.offset).toBe(0);
    expect(batched[70].id).toBe("old-0");
    expect(batched[99].id).toBe("old-29");
  });

  it("keeps only the newest 100 when a flush alone has more", () => {
    store().addAlertDefinition(formAlert({ conditions: [{ id: "c", type: "text", label: "", enabled: true }] }));
    const recorded = store().matchAlerts(pairs(...Array.from({ length: 250 }, (_, i) => makeMessage({ offset: i }))), undefined, undefined, T);
    expect(recorded).toHaveLength(250);
    const list = stored("kafka-triggered-alerts-A");
    expect(list).toHaveLength(100);
    expect(list[0].message.offset).toBe(249);
    expect(list[99].message.offset).toBe(150);
  });

  it("pushes out the oldest record at the 101st", () => {
    const base = { alertId: "a", alertName: "a", clusterId: "A", topicName: "t", message: makeMessage(), triggeredAt: "t", isRead: false };
    for (let i = 0; i < 101; i++) store().addTriggeredAlert({ ...base, id: `t${i}` });
    const list = store().triggeredAlerts.get("A")!;
    expect(list).toHaveLength(100);
    expect(list[0].id).toBe("t100");
    expect(list[99].id).toBe("t1");
  });

  it("leaves a cluster's records unchanged when its write fails, and records the others", () => {
    const error = vi.spyOn(console, "error").mockImplementation(() => {});
    store().addAlertDefinition(formAlert({ id: "alert-a", clusterId: "A", conditions: [{ id: "c", type: "text", label: "", enabled: true }] }));
    store().addAlertDefinition(formAlert({ id: "alert-b", clusterId: "B", conditions: [{ id: "c", type: "text", label: "", enabled: true }] }));
    store().loadAlerts("A");
    const big = "x".repeat(5000);
    const setItem = storage.setItem.bind(storage);
    storage.setItem = (key, value) => {
      if (key === "kafka-triggered-alerts-A") throw new DOMException("full", "QuotaExceededError");
      setItem(key, value);
    };
    const before = store().triggeredAlerts.get("A");
    const recorded = store().matchAlerts(pairs(makeMessage({ value: big })), undefined, undefined, T);
    expect(recorded.map((t) => t.clusterId)).toEqual(["B"]);
    expect(store().triggeredAlerts.get("A")).toBe(before);
    expect(store().triggeredAlerts.get("B")).toHaveLength(1);
    expect(String(error.mock.calls[0][0])).toContain("kafka-triggered-alerts-A");
  });

  it("uses the lists it is given", () => {
    const given = new Map([["Z", [formAlert({ id: "alert-z", clusterId: "Z", conditions: [{ id: "c", type: "text", label: "", enabled: true }] })]]]);
    const recorded = store().matchAlerts(pairs(makeMessage()), new Map(), given, T);
    expect(recorded.map((t) => t.clusterId)).toEqual(["Z"]);
    expect(store().triggeredAlerts.get("Z")).toHaveLength(1);
  });
});

describe("matchesLegacyAlert", () => {
  const withKey = makeMessage({ key: "ERROR-1", value: "all fine" });
  const noKey = makeMessage({ value: "Request TIMEOUT after 5s" });
  it.each([
    [withKey, "key contains 'err'", true],
    [noKey, "key contains 'req'", false],
    [withKey, "value contains 'err'", false],
    [noKey, "VALUE CONTAINS \"timeout\"", true],
    [withKey, "contains 'error-'", true],
    [noKey, "  contains 'after'  ", true],
    [noKey, "timeout", true],
    [withKey, "timeout", false],
    [withKey, "error", true],
    [noKey, "", false],
    [noKey, "   ", false],
    [noKey, "key contains ''", false],
    [makeMessage({ value: "say key contains 'x' here" }), "key contains 'x' here", true],
  ])("%#: %j", (m, query, expected) => {
    expect(matchesLegacyAlert(m, query)).toBe(expected);
  });
});

describe("shouldNotify", () => {
  it("allows one notification per alert every 5000 ms", () => {
    vi.useFakeTimers({ now: 1_000_000 });
    const at = (ms: number) => {
      vi.setSystemTime(1_000_000 + ms);
      return [shouldNotify("alert-n1"), store().shouldNotify("alert-n2")];
    };
    expect(at(0)).toEqual([true, true]);
    expect(at(4999)).toEqual([false, false]);
    expect(at(5000)).toEqual([true, true]);
    expect(at(9999)).toEqual([false, false]);
    expect(at(10000)).toEqual([true, true]);
  });
});

describe("describeConditions", () => {
  const cond = (fields: Partial<MessageFilter>): MessageFilter => ({ id: "c", type: "text", label: "", enabled: true, ...fields });
  it.each<[Partial<AlertDefinition>, string]>([
    [{ conditions: [cond({ type: "text", operator: "contains", value: "error" }), cond({ type: "partition", partition: 3 })] }, 'text contains "error" AND partition = 3'],
    [{ conditions: [cond({ type: "key", value: "k" })] }, 'key contains "k"'],
    [{ conditions: [cond({ type: "text" })] }, 'text contains ""'],
    [{ conditions: [cond({ type: "jsonPath", value: "value.a = 1" }), cond({ type: "jsonPath" })] }, "value.a = 1"],
    [{ conditions: [cond({ type: "isJson" }), cond({ type: "isJson", boolValue: false })] }, "JSON only AND Non-JSON only"],
    [{ conditions: [cond({ type: "header", headerKey: "x-id" })] }, "header[x-id]"],
    [{ conditions: [cond({ type: "header", headerKey: "x-id", headerValue: "7", operator: "equals" })] }, 'header[x-id] equals "7"'],
    [{ conditions: [cond({ type: "other" as never, value: "v" }), cond({ type: "partition" })] }, "partition = "],
    [{ conditions: [], whereCondition: { type: "comparison", field: ["key"], operator: "=", value: "a" } }, "DSL condition"],
    [{ conditions: undefined }, "No conditions"],
  ])("%#", (fields, text) => {
    expect(describeConditions(formAlert(fields))).toBe(text);
  });
});
