import { describe, expect, it, vi } from "vitest";
import { createStore } from "jotai";
import { create } from "zustand";
import type { StartConsumingResponse } from "../bridge/types";
import { msg } from "../testing/messages";
import { activeConsumersAtom, consumerMessagesAtom, registerConsumerAtom, setConsumerPausedAtom, unregisterConsumerAtom } from "../stores/consumerAtoms";
import type { Tab } from "../stores/tabStore";
import { endTab, resumeTabConsumer, startTabConsumer, stopTabConsumer, type ConsumerCalls } from "./consumerActions";
import {
  addTabMessagesAtom,
  registerTopicBrowserTabAtom,
  setTabPausedAtom,
  tabConsumerIdAtom,
  tabMessagesAtom,
  tabPausedAtom,
  tabStartingAtom,
  topicBrowserTabsAtom,
  updateTabSettingsAtom,
} from "./tabAtoms";
import { watchBrowserTabs } from "./tabWatch";

function deferred<T>() {
  let resolve!: (v: T) => void;
  const promise = new Promise<T>((r) => (resolve = r));
  return { promise, resolve };
}

function fakeCalls() {
  const starts: { resolve: (v: StartConsumingResponse) => void; options: unknown }[] = [];
  const calls = {
    start: vi.fn((_cluster: string, options: unknown) => {
      const d = deferred<StartConsumingResponse>();
      starts.push({ resolve: d.resolve, options });
      return d.promise;
    }),
    stop: vi.fn(() => Promise.resolve({ success: true })),
    resume: vi.fn(() => Promise.resolve({ success: true })),
  } satisfies ConsumerCalls;
  return { calls, starts };
}

const ref = (tabId: string) => ({ tabId, clusterId: "k1", topicName: "orders" });
const ok = (consumerId: string): StartConsumingResponse => ({ success: true, consumerId });

function setup() {
  const store = createStore();
  store.set(registerTopicBrowserTabAtom, "t1");
  return { store, ...fakeCalls() };
}

describe("browser consumer actions", () => {
  it("sends the tab's settings at Start and registers the consumer on success", async () => {
    const { store, calls, starts } = setup();
    store.set(updateTabSettingsAtom, { tabId: "t1", updates: { partitions: [3, 1], maxMessages: 1000, groupId: "g" } });
    store.set(addTabMessagesAtom, { tabId: "t1", messages: [msg(1)] });
    const started = startTabConsumer(store, calls, ref("t1"));
    expect(starts[0].options).toEqual({ topicName: "orders", startFrom: { type: "end" }, partitions: [1, 3], bufferLimit: 1000, groupId: "g" });
    starts[0].resolve(ok("c1"));
    expect(await started).toBeNull();
    expect(store.get(tabConsumerIdAtom("t1"))).toBe("c1");
    expect(store.get(activeConsumersAtom).get("c1")).toMatchObject({ clusterId: "k1", topic: "orders", source: "manual" });
    expect(store.get(consumerMessagesAtom).get("c1")).toEqual({ topic: "orders", messages: [], totalCount: 0 });
    expect(store.get(tabMessagesAtom("t1"))).toEqual([]);
  });

  it.each([
    ["a refusal with its error", () => Promise.resolve({ success: false, consumerId: "", error: "Invalid timestamp" }), "Invalid timestamp"],
    ["a refusal without error", () => Promise.resolve({ success: false, consumerId: "" }), "Failed to start consumer"],
    ["a rejection", () => Promise.reject({ code: "KAFKA", message: "Topic not found" }), "Topic not found"],
  ])("leaves buffer and consumer alone on %s", async (_name, answer, text) => {
    const { store, calls } = setup();
    calls.start.mockReturnValueOnce(answer() as Promise<StartConsumingResponse>);
    store.set(addTabMessagesAtom, { tabId: "t1", messages: [msg(1)] });
    expect(await startTabConsumer(store, calls, ref("t1"))).toBe(text);
    expect([store.get(tabConsumerIdAtom("t1")), store.get(tabMessagesAtom("t1")).length, store.get(tabStartingAtom("t1"))]).toEqual([null, 1, false]);
  });

  it("keeps starting per tab, so a second Start while one is under way starts nothing", async () => {
    const { store, calls, starts } = setup();
    const first = startTabConsumer(store, calls, ref("t1"));
    // The view was left and shown again: it reads the flag from the tab's cells.
    expect(store.get(tabStartingAtom("t1"))).toBe(true);
    await startTabConsumer(store, calls, ref("t1"));
    expect(calls.start).toHaveBeenCalledTimes(1);
    starts[0].resolve(ok("c1"));
    await first;
    expect(store.get(tabStartingAtom("t1"))).toBe(false);
  });

  it("stops at once a consumer whose start is answered after its tab closed", async () => {
    const { store, calls, starts } = setup();
    const started = startTabConsumer(store, calls, ref("t1"));
    endTab(store, calls, "t1", "k1");
    starts[0].resolve(ok("late"));
    await started;
    expect(calls.stop).toHaveBeenCalledWith("k1", "late");
    expect(store.get(activeConsumersAtom).has("late")).toBe(false);
    expect(store.get(tabConsumerIdAtom("t1"))).toBeNull();
  });

  it("stop forgets the consumer even when the backend refuses, and keeps the buffer", async () => {
    const { store, calls, starts } = setup();
    const started = startTabConsumer(store, calls, ref("t1"));
    starts[0].resolve(ok("c1"));
    await started;
    store.set(addTabMessagesAtom, { tabId: "t1", messages: [msg(1)] });
    calls.stop.mockReturnValueOnce(Promise.reject(new Error("gone")));
    vi.spyOn(console, "error").mockImplementationOnce(() => {});
    await stopTabConsumer(store, calls, "t1", "k1");
    expect([store.get(tabConsumerIdAtom("t1")), store.get(activeConsumersAtom).size, store.get(tabMessagesAtom("t1")).length]).toEqual([null, 0, 1]);
  });

  it("resume clears the pause mark of the tab and of the registry; a failure keeps both", async () => {
    const { store, calls, starts } = setup();
    const started = startTabConsumer(store, calls, ref("t1"));
    starts[0].resolve(ok("c1"));
    await started;
    const pause = () => {
      store.set(setTabPausedAtom, { tabId: "t1", paused: true });
      store.set(setConsumerPausedAtom, { consumerId: "c1", paused: true });
    };
    const marks = () => [store.get(tabPausedAtom("t1")), store.get(activeConsumersAtom).get("c1")!.isPaused];
    pause();
    calls.resume.mockReturnValueOnce(Promise.reject({ code: "NOT_FOUND", message: "Consumer not found" }));
    vi.spyOn(console, "error").mockImplementationOnce(() => {});
    expect(await resumeTabConsumer(store, calls, "t1", "k1")).toBe("Consumer not found");
    expect(marks()).toEqual([true, true]);
    expect(await resumeTabConsumer(store, calls, "t1", "k1")).toBeNull();
    expect(marks()).toEqual([false, false]);
  });
});

describe("browser tab watch", () => {
  const tab = (id: string, type: Tab["type"] = "topicBrowser"): Tab => ({
    id,
    clusterId: "k1",
    nodeId: id,
    title: id,
    icon: "FileText",
    type,
    isDirty: false,
    closable: true,
    hasActiveConsumer: false,
  });

  function strip(tabs: Tab[]) {
    return create<{ tabs: Tab[]; setHasActiveConsumer: (id: string, f: boolean) => void }>()((set) => ({
      tabs,
      setHasActiveConsumer: (id, flag) => set((s) => ({ tabs: s.tabs.map((t) => (t.id === id ? { ...t, hasActiveConsumer: flag } : t)) })),
    }));
  }

  it("marks tabs with a running consumer, unmarks them when the consumer is stopped elsewhere, and ends closed tabs", () => {
    const store = createStore();
    const { calls } = fakeCalls();
    const tabs = strip([tab("shown"), tab("hidden"), tab("other", "topic")]);
    for (const id of ["shown", "hidden"]) store.set(registerTopicBrowserTabAtom, id);
    const stopWatch = watchBrowserTabs(store, calls, tabs);

    store.set(tabConsumerIdAtom("hidden"), "c9");
    store.set(registerConsumerAtom, { id: "c9", clusterId: "k1", topic: "orders", source: "manual" });
    expect(tabs.getState().tabs.map((t) => t.hasActiveConsumer)).toEqual([false, true, false]);
    store.set(unregisterConsumerAtom, "c9");
    expect(tabs.getState().tabs[1].hasActiveConsumer).toBe(false);

    store.set(registerConsumerAtom, { id: "c9", clusterId: "k1", topic: "orders", source: "manual" });
    tabs.setState((s) => ({ tabs: s.tabs.filter((t) => t.id !== "hidden") }));
    expect(calls.stop).toHaveBeenCalledWith("k1", "c9");
    expect(store.get(activeConsumersAtom).size).toBe(0);
    expect(store.get(topicBrowserTabsAtom)).toEqual(new Set(["shown"]));
    stopWatch();
  });
});
