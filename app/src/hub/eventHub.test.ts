import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import { createStore } from "jotai";
import { startEventHub, backendLogEntry, HIDDEN_FLUSH_MS, type EventHubDeps } from "./eventHub";
import { activeConsumersAtom, addMessagesBatchAtom, consumerMessagesAtom, registerConsumerAtom, setConsumerPausedAtom } from "../stores/consumerAtoms";
import {
  addTabMessagesAtom,
  consumerTabMapAtom,
  registerTopicBrowserTabAtom,
  setTabConsumerAtom,
  setTabPausedAtom,
  tabMessagesAtom,
  tabPausedAtom,
  tabTotalCountAtom,
} from "../browser/tabAtoms";
import type { NewLogEntry } from "../activityLog/store";
import type { RecordedMatch } from "./alerts";
import { msg } from "../testing/messages";

/** A page with controllable frames, visibility and event delivery. */
function fakePage(overrides: Partial<EventHubDeps> = {}) {
  const store = createStore();
  const handlers = new Map<string, (payload: unknown) => void>();
  const unlistened: string[] = [];
  let frames = new Map<number, () => void>();
  let nextFrame = 1;
  let hidden = false;
  let visibilityListener: (() => void) | null = null;
  const log: NewLogEntry[] = [];
  const shown: { title: string; body: string; tag: string }[] = [];
  const spies = {
    addMessagesBatch: vi.fn((pairs) => store.set(addMessagesBatchAtom, pairs)),
    addTabMessages: vi.fn((args) => store.set(addTabMessagesAtom, args)),
    matchAlerts: vi.fn((_pairs: unknown, _lists: unknown, _at: string): RecordedMatch[] => []),
    shouldNotify: vi.fn((_alertId: string) => true),
  };
  let permission: string | null = "granted";

  const deps: EventHubDeps = {
    listen: async (event, handler) => {
      handlers.set(event, handler as (p: unknown) => void);
      return () => unlistened.push(event);
    },
    requestFrame: (cb) => {
      frames.set(nextFrame, cb);
      return nextFrame++;
    },
    cancelFrame: (h) => void frames.delete(h),
    setTimer: (cb, ms) => setTimeout(cb, ms) as unknown as number,
    clearTimer: (h) => clearTimeout(h),
    isHidden: () => hidden,
    onVisibilityChange: (cb) => {
      visibilityListener = cb;
      return () => (visibilityListener = null);
    },
    now: () => "2025-01-01T00:00:00.000Z",
    addMessagesBatch: spies.addMessagesBatch,
    owningTab: () => store.get(consumerTabMapAtom),
    addTabMessages: spies.addTabMessages,
    setConsumerPaused: (args) => store.set(setConsumerPausedAtom, args),
    setTabPaused: (args) => store.set(setTabPausedAtom, args),
    alertLists: () => ({ alerts: new Map(), alertDefinitions: new Map() }),
    matchAlerts: spies.matchAlerts,
    shouldNotify: spies.shouldNotify,
    notifications: () => (permission === null ? null : { permission, show: (title, o) => shown.push({ title, ...o }) }),
    clusterName: (id) => (id === "c1" ? "Prod" : undefined),
    addLogEntry: (e) => log.push(e),
    ...overrides,
  };

  const stop = startEventHub(deps);
  return {
    store,
    spies,
    log,
    shown,
    unlistened,
    stop,
    setPermission: (p: string | null) => (permission = p),
    emit: (event: string, payload: unknown) => handlers.get(event)?.(payload),
    batch: (consumerId: string, ...offsets: number[]) =>
      handlers.get("kafka-messages-batch")?.({ consumerId, messages: offsets.map((o) => msg(o)), batchSize: offsets.length }),
    /** Runs the frames requested so far. */
    frame: () => {
      const due = frames;
      frames = new Map();
      for (const cb of due.values()) cb();
    },
    pendingFrames: () => frames.size,
    setHidden: (h: boolean) => {
      hidden = h;
      visibilityListener?.();
    },
    subscribed: async () => {
      await Promise.resolve();
      await Promise.resolve();
    },
  };
}

/** A browser tab owning a consumer. */
function ownTab(store: ReturnType<typeof createStore>, tabId: string, consumerId: string) {
  store.set(registerTopicBrowserTabAtom, tabId);
  store.set(setTabConsumerAtom, { tabId, consumerId });
}

describe("event hub", () => {
  beforeEach(() => vi.useFakeTimers());
  afterEach(() => vi.useRealTimers());

  it("hands every batch queued before a frame on in one update, in arrival order", async () => {
    const page = fakePage();
    await page.subscribed();
    page.batch("k1", 1, 2);
    page.batch("k2", 10);
    page.batch("k1", 3);
    page.emit("kafka-messages-batch", { consumerId: "k1", messages: [], batchSize: 0 });
    expect(page.spies.addMessagesBatch).not.toHaveBeenCalled();

    page.frame();
    expect(page.spies.addMessagesBatch).toHaveBeenCalledTimes(1);
    const pairs = page.spies.addMessagesBatch.mock.calls[0][0];
    expect(pairs.map((p: { consumerId: string; message: { offset: number } }) => `${p.consumerId}:${p.message.offset}`)).toEqual([
      "k1:1",
      "k1:2",
      "k2:10",
      "k1:3",
    ]);
    expect(page.store.get(consumerMessagesAtom).get("k1")!.messages.map((m) => m.offset)).toEqual([3, 2, 1]);
    expect(page.spies.matchAlerts).toHaveBeenCalledTimes(1);
    expect(page.spies.matchAlerts.mock.calls[0]).toEqual([pairs, { alerts: new Map(), alertDefinitions: new Map() }, "2025-01-01T00:00:00.000Z"]);

    page.frame();
    expect(page.spies.addMessagesBatch).toHaveBeenCalledTimes(1);
    expect(page.pendingFrames()).toBe(1);
  });

  it("routes messages to the owning browser tabs, once per tab", async () => {
    const page = fakePage();
    await page.subscribed();
    ownTab(page.store, "tab-a", "k1");
    ownTab(page.store, "tab-b", "k2");
    page.batch("k2", 10);
    page.batch("k1", 1, 2);
    page.batch("k3", 99);
    page.batch("k2", 11);
    page.frame();
    expect(page.spies.addTabMessages.mock.calls.map(([a]) => [a.tabId, a.messages.map((m: { offset: number }) => m.offset)])).toEqual([
      ["tab-b", [10, 11]],
      ["tab-a", [1, 2]],
    ]);
    expect(page.store.get(tabMessagesAtom("tab-b")).map((m) => m.offset)).toEqual([11, 10]);
    expect(page.store.get(tabTotalCountAtom("tab-b"))).toBe(2);
  });

  it("marks a full buffer paused in the registry and, when a tab owns the consumer, on the tab", async () => {
    const page = fakePage();
    await page.subscribed();
    for (const id of ["k1", "k2"]) page.store.set(registerConsumerAtom, { id, clusterId: "c1", topic: "t", source: "manual" });
    ownTab(page.store, "tab-a", "k1");
    page.emit("kafka-consumer-buffer-full", { consumerId: "k2", messageCount: 5, bufferLimit: 5 });
    expect(page.store.get(activeConsumersAtom).get("k2")!.isPaused).toBe(true);
    expect(page.store.get(tabPausedAtom("tab-a"))).toBe(false);
    page.emit("kafka-consumer-buffer-full", { consumerId: "k1", messageCount: 5, bufferLimit: 5 });
    expect(page.store.get(activeConsumersAtom).get("k1")!.isPaused).toBe(true);
    expect(page.store.get(tabPausedAtom("tab-a"))).toBe(true);
  });

  it("logs backend events with the cluster's name and the api category", async () => {
    const page = fakePage();
    await page.subscribed();
    page.emit("kafka-backend-log", {
      level: "info",
      message: "list_topics completed",
      category: "api",
      clusterId: "c1",
      details: "3 topics",
      durationMs: 12,
    });
    page.emit("kafka-backend-log", { level: "error", message: "save_cluster failed", category: "", clusterId: null, details: "x", durationMs: 3 });
    page.emit("kafka-backend-log", { level: "info", message: "m", clusterId: "unknown", details: null, durationMs: null });
    expect(page.log).toEqual([
      { level: "info", message: "[Prod] list_topics completed", category: "api", details: "3 topics", durationMs: 12 },
      { level: "error", message: "save_cluster failed", category: "api", details: "x", durationMs: 3 },
      { level: "info", message: "m", category: "api" },
    ]);
    expect(backendLogEntry({ level: "warning", message: "w", category: "connection" }, () => "X").category).toBe("connection");
  });

  it("notifies about recorded matches only with permission, asking shouldNotify last", async () => {
    const match = (id: string, alertId: string): RecordedMatch => ({ id, alertId, alertName: `Alert ${alertId}`, message: msg(1, "payments") });
    const page = fakePage();
    await page.subscribed();
    page.spies.matchAlerts.mockReturnValue([match("t1", "a1"), match("t2", "a2")]);
    page.spies.shouldNotify.mockImplementation((id: string) => id === "a1");
    page.batch("k1", 1);
    page.frame();
    expect(page.shown).toEqual([{ title: "Alert: Alert a1", body: "Message matched in topic payments", tag: "t1" }]);

    for (const permission of ["denied", "default", null]) {
      page.setPermission(permission);
      page.spies.shouldNotify.mockClear();
      page.batch("k1", 2);
      page.frame();
      expect(page.spies.shouldNotify).not.toHaveBeenCalled();
    }
    expect(page.shown).toHaveLength(1);
    expect(page.spies.matchAlerts).toHaveBeenCalledTimes(4);
  });

  it("keeps flushing on a timer while the page is hidden and returns to frames when shown", async () => {
    const page = fakePage();
    await page.subscribed();
    expect(page.pendingFrames()).toBe(1);
    page.setHidden(true);
    expect(page.pendingFrames()).toBe(0);

    page.batch("k1", 1);
    page.batch("k1", 2);
    vi.advanceTimersByTime(HIDDEN_FLUSH_MS);
    expect(page.spies.addMessagesBatch).toHaveBeenCalledTimes(1);
    page.batch("k1", 3);
    vi.advanceTimersByTime(HIDDEN_FLUSH_MS);
    expect(page.spies.addMessagesBatch).toHaveBeenCalledTimes(2);
    expect(page.store.get(consumerMessagesAtom).get("k1")!.messages.map((m) => m.offset)).toEqual([3, 2, 1]);

    page.setHidden(false);
    page.batch("k1", 4);
    vi.advanceTimersByTime(HIDDEN_FLUSH_MS * 5);
    expect(page.spies.addMessagesBatch).toHaveBeenCalledTimes(2);
    expect(page.pendingFrames()).toBe(1);
    page.frame();
    expect(page.spies.addMessagesBatch).toHaveBeenCalledTimes(3);
  });

  it("a hub started while hidden flushes on the timer from the start", async () => {
    const page = fakePage({ isHidden: () => true });
    await page.subscribed();
    expect(page.pendingFrames()).toBe(0);
    page.batch("k1", 1);
    vi.advanceTimersByTime(HIDDEN_FLUSH_MS);
    expect(page.spies.addMessagesBatch).toHaveBeenCalledTimes(1);
  });

  it("stops: unsubscribes, drops the queue and ignores late events", async () => {
    const page = fakePage();
    await page.subscribed();
    page.batch("k1", 1);
    page.stop();
    await page.subscribed();
    expect(page.unlistened).toEqual(["kafka-messages-batch", "kafka-consumer-buffer-full", "kafka-backend-log"]);
    expect(page.pendingFrames()).toBe(0);
    page.batch("k1", 2);
    page.emit("kafka-backend-log", { level: "info", message: "late" });
    page.frame();
    vi.advanceTimersByTime(1000);
    expect(page.spies.addMessagesBatch).not.toHaveBeenCalled();
    expect(page.log).toEqual([]);
  });

  it("unsubscribes even when stopped before the subscriptions were made", async () => {
    let release!: () => void;
    const gate = new Promise<void>((r) => (release = r));
    const unlistened: string[] = [];
    const page = fakePage({
      listen: async (event) => {
        await gate;
        return () => unlistened.push(event);
      },
    });
    page.stop();
    release();
    await gate;
    for (let i = 0; i < 5; i++) await Promise.resolve();
    expect(unlistened).toHaveLength(3);
  });
});
