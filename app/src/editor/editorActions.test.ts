import { beforeEach, describe, expect, it, vi } from "vitest";
import { createStore } from "jotai";
import { registerTopicBrowserTabAtom, tabConsumerIdAtom, tabPausedAtom } from "../browser/tabAtoms";
import type { KafkaMessage } from "../bridge/types";
import {
  activeConsumersAtom,
  addMessagesBatchAtom,
  consumerMessagesAtom,
  registerConsumerAtom,
  setConsumerPausedAtom,
} from "../stores/consumerAtoms";
import { createEditorActions, type EditorBridge } from "./editorActions";
import { editorKey, fileContentAtom, lastRunLineAtom, runErrorAtom } from "./editorAtoms";

const clusterId = "c1";
const key = editorKey(clusterId, "qf-1");

function setup(text: string, bridge: Partial<EditorBridge> = {}) {
  const store = createStore();
  store.set(fileContentAtom(key), text);
  let n = 0;
  const calls = {
    start: vi.fn(bridge.start ?? (async () => ({ success: true, consumerId: `consumer-${++n}` }))),
    stop: vi.fn(bridge.stop ?? (async () => ({ success: true }))),
    resume: vi.fn(bridge.resume ?? (async () => ({ success: true }))),
  };
  const log: [string, string, Record<string, unknown> | undefined][] = [];
  const actions = createEditorActions({
    store,
    key,
    clusterId,
    isConnected: () => true,
    bridge: calls,
    log: {
      info: (m, o) => log.push(["info", m, o as never]),
      warning: (m, o) => log.push(["warning", m, o as never]),
      error: (m, o) => log.push(["error", m, o as never]),
    },
    now: () => 1000,
  });
  return { store, calls, log, actions };
}

const message = (topic: string, offset: number): KafkaMessage =>
  ({ topic, partition: 0, offset, timestamp: "2026-01-01T00:00:00.000Z", timestampType: "CREATE_TIME", key: null, keyFormat: "text", value: "v", valueFormat: "text", headers: [] }) as unknown as KafkaMessage;

beforeEach(() => vi.restoreAllMocks());

describe("runStatement", () => {
  it.each([
    ["FROM topic('t') OFFSET earliest", { type: "beginning" }, "from beginning"],
    ["FROM topic('t') OFFSET latest", { type: "end" }, "from latest"],
    ["FROM topic('t')", { type: "end" }, "from latest"],
    ["FROM topic('t') OFFSET timestamp('2024-01-01T00:00:00Z')", { type: "timestamp", timestamp: "2024-01-01T00:00:00Z" }, "from timestamp 2024-01-01T00:00:00Z"],
  ])("%s starts at %j", async (text, startFrom, position) => {
    const { store, calls, log, actions } = setup(text);
    await actions.runStatement(1);
    expect(calls.start).toHaveBeenCalledWith(clusterId, { topicName: "t", startFrom });
    expect(store.get(activeConsumersAtom).get("consumer-1")).toMatchObject({ clusterId, topic: "t", source: "manual" });
    expect(store.get(lastRunLineAtom(key))).toBe(1);
    expect(log[0]).toEqual(["info", "Starting query consumer on topic: t", { category: "consumer", details: `Topic: t\nOffset: ${position}\nQuery line: 1` }]);
    expect(log[1]).toEqual([
      "info",
      "Consumer started: t",
      { category: "consumer", durationMs: 0, details: `Topic: t\nConsumer ID: consumer-1\nOffset: ${position}` },
    ]);
  });

  it("starts an alert as an alert consumer with its name in the log", async () => {
    const { store, log, actions } = setup("ALERT 'big' FROM topic('p') OFFSET earliest");
    await actions.runStatement(1);
    expect(store.get(activeConsumersAtom).get("consumer-1")?.source).toBe("alert");
    expect(log.map((l) => l[1])).toEqual(['Starting alert "big" consumer on topic: p', "Alert started: p"]);
    expect(log[1][2]?.details).toBe("Topic: p\nConsumer ID: consumer-1\nOffset: from beginning\nAlert: big");
  });

  it.each([
    ["an answer without success", async () => ({ success: false, consumerId: "", error: "Topic missing" }), "Topic missing", "Failed to start query: t"],
    ["an answer without a text", async () => ({ success: false, consumerId: "" }), "Failed to start consumer", "Failed to start query: t"],
    ["a rejection", async () => Promise.reject({ code: "CONSUMER_ERROR", message: "bad time" }), "bad time", "Consumer error: t"],
  ])("shows %s in the red band and registers nothing", async (_what, start, band, logged) => {
    const { store, log, actions } = setup("FROM topic('t')", { start: start as EditorBridge["start"] });
    await actions.runStatement(1);
    expect(store.get(runErrorAtom(key))).toBe(band);
    expect(store.get(activeConsumersAtom).size).toBe(0);
    expect(log[1]).toEqual(["error", logged, { category: "consumer", durationMs: 0, details: `Topic: t\nError: ${band}` }]);
  });

  it("does nothing on a line without a statement or while the file has errors", async () => {
    const { calls, actions } = setup("FROM topic('t')\nFORM topic('u')");
    await actions.runStatement(1);
    await actions.runStatement(5);
    expect(calls.start).not.toHaveBeenCalled();
  });
});

describe("stopRunningQuery", () => {
  it("clears the owning browser tab's consumer too, so that tab stops showing LIVE", async () => {
    const { store, calls, actions } = setup("FROM topic('orders')");
    store.set(registerTopicBrowserTabAtom, "tab-1");
    store.set(tabConsumerIdAtom("tab-1"), "browser-consumer");
    store.set(registerConsumerAtom, { id: "browser-consumer", clusterId, topic: "orders", source: "manual" });
    await actions.stopRunningQuery("browser-consumer");
    expect(calls.stop).toHaveBeenCalledWith(clusterId, "browser-consumer");
    expect(store.get(tabConsumerIdAtom("tab-1"))).toBeNull();
    expect(store.get(activeConsumersAtom).size).toBe(0);
  });

  it("unregisters even when the stop is rejected, with a warning", async () => {
    vi.spyOn(console, "error").mockImplementation(() => {});
    const { store, log, actions } = setup("FROM topic('t')", { stop: async () => Promise.reject(new Error("gone")) });
    await actions.runStatement(1);
    await actions.stopRunningQuery("consumer-1");
    expect(store.get(activeConsumersAtom).size).toBe(0);
    expect(log.at(-1)).toEqual([
      "warning",
      "Consumer stop may have failed: t",
      { category: "consumer", details: "Topic: t\nConsumer ID: consumer-1\nError: gone" },
    ]);
  });

  it("keeps only the newest stopped result of a topic, so older caches are freed", async () => {
    const { store, actions } = setup("FROM topic('t')");
    for (let run = 0; run < 3; run++) {
      await actions.runStatement(1);
      const id = `consumer-${run + 1}`;
      store.set(addMessagesBatchAtom, [{ consumerId: id, message: message("t", run) }]);
      await actions.stopRunningQuery(id);
    }
    store.set(addMessagesBatchAtom, [{ consumerId: "other-topic", message: message("u", 0) }]);
    await actions.runStatement(1);
    // The new run drops the stopped one before it; other topics keep theirs.
    expect([...store.get(consumerMessagesAtom).keys()]).toEqual(["other-topic"]);
    store.set(addMessagesBatchAtom, [{ consumerId: "consumer-4", message: message("t", 9) }]);
    await actions.stopRunningQuery("consumer-4");
    expect([...store.get(consumerMessagesAtom).keys()]).toEqual(["other-topic", "consumer-4"]);
  });
});

describe("pause and the keyboard toggle", () => {
  it("resumes a paused consumer and its browser tab", async () => {
    const { store, calls, actions } = setup("FROM topic('t')");
    store.set(registerTopicBrowserTabAtom, "tab-2");
    store.set(tabConsumerIdAtom("tab-2"), "b1");
    store.set(registerConsumerAtom, { id: "b1", clusterId, topic: "t", source: "manual" });
    store.set(setConsumerPausedAtom, { consumerId: "b1", paused: true });
    store.set(tabPausedAtom("tab-2"), true);
    await actions.resumeConsumer("b1");
    expect(calls.resume).toHaveBeenCalledWith(clusterId, "b1");
    expect(store.get(activeConsumersAtom).get("b1")?.isPaused).toBe(false);
    expect(store.get(tabPausedAtom("tab-2"))).toBe(false);
  });

  it("stops the last-run statement when it runs and starts it again on the next press", async () => {
    const { store, calls, actions } = setup("FROM topic('a')\nFROM topic('b')");
    store.set(lastRunLineAtom(key), 2);
    await actions.toggleLastRun();
    expect(calls.start).toHaveBeenLastCalledWith(clusterId, { topicName: "b", startFrom: { type: "end" } });
    await actions.toggleLastRun();
    expect(calls.stop).toHaveBeenCalledWith(clusterId, "consumer-1");
    await actions.toggleLastRun();
    expect(calls.start).toHaveBeenCalledTimes(2);
  });

  it("runs every statement not yet running, then stops them all", async () => {
    const { store, calls, actions } = setup("FROM topic('a')\nFROM topic('b')");
    await actions.runStatement(1);
    await actions.runAllStatements();
    expect(calls.start.mock.calls.map((c) => (c[1] as { topicName: string }).topicName)).toEqual(["a", "b"]);
    await actions.stopAllQueries();
    expect(store.get(activeConsumersAtom).size).toBe(0);
  });
});
