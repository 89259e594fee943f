import { beforeEach, describe, expect, it } from "vitest";
import { createStore } from "jotai";
import {
  activeConsumersAtom,
  addMessagesBatchAtom,
  consumerMessagesAtom,
  initConsumerMessagesAtom,
  registerConsumerAtom,
  removeConsumerMessagesAtom,
  setConsumerPausedAtom,
  unregisterConsumerAtom,
} from "./consumerAtoms";
import { msg } from "../testing/messages";

describe("consumer registry and message caches", () => {
  let store: ReturnType<typeof createStore>;
  beforeEach(() => {
    store = createStore();
  });
  const offsets = (id: string) => store.get(consumerMessagesAtom).get(id)?.messages.map((m) => m.offset);

  it("registers with defaults, pauses and unregisters; unknown ids change nothing", () => {
    store.set(registerConsumerAtom, { id: "k1", clusterId: "c1", topic: "orders", source: "manual" });
    const entry = store.get(activeConsumersAtom).get("k1")!;
    expect(entry).toMatchObject({ messageCount: 0, isPaused: false });
    expect(Date.parse(entry.startedAt)).not.toBeNaN();

    store.set(setConsumerPausedAtom, { consumerId: "k1", paused: true });
    expect(store.get(activeConsumersAtom).get("k1")!.isPaused).toBe(true);

    store.set(unregisterConsumerAtom, "k1");
    const afterUnregister = store.get(activeConsumersAtom);
    store.set(setConsumerPausedAtom, { consumerId: "k1", paused: true });
    store.set(unregisterConsumerAtom, "k1");
    expect(store.get(activeConsumersAtom)).toBe(afterUnregister);
    expect(afterUnregister.size).toBe(0);
  });

  it("puts a flush newest first ahead of the cached messages", () => {
    store.set(addMessagesBatchAtom, [1, 2].map((o) => ({ consumerId: "k1", message: msg(o) })));
    store.set(addMessagesBatchAtom, [3, 4, 5, 6, 7].map((o) => ({ consumerId: "k1", message: msg(o) })));
    expect(offsets("k1")).toEqual([7, 6, 5, 4, 3, 2, 1]);
  });

  it("keeps the newest 1000 per consumer and counts all", () => {
    for (let start = 0; start < 1500; start += 100) {
      store.set(
        addMessagesBatchAtom,
        Array.from({ length: 100 }, (_, i) => ({ consumerId: "k1", message: msg(start + i) })),
      );
    }
    const cache = store.get(consumerMessagesAtom).get("k1")!;
    expect(cache.messages).toHaveLength(1000);
    expect(cache.messages[0].offset).toBe(1499);
    expect(cache.messages[999].offset).toBe(500);
    expect(cache.totalCount).toBe(1500);
  });

  it("groups one flush by consumer and counts only registered consumers", () => {
    store.set(registerConsumerAtom, { id: "k1", clusterId: "c1", topic: "orders", source: "manual" });
    store.set(addMessagesBatchAtom, [
      { consumerId: "k1", message: msg(1) },
      { consumerId: "k2", message: msg(10, "payments") },
      { consumerId: "k1", message: msg(2) },
    ]);
    expect(offsets("k1")).toEqual([2, 1]);
    expect(store.get(consumerMessagesAtom).get("k2")).toMatchObject({ topic: "payments", totalCount: 1 });
    expect(store.get(activeConsumersAtom).get("k1")!.messageCount).toBe(2);
    expect(store.get(activeConsumersAtom).has("k2")).toBe(false);

    const registry = store.get(activeConsumersAtom);
    store.set(addMessagesBatchAtom, [{ consumerId: "k2", message: msg(11, "payments") }]);
    expect(store.get(activeConsumersAtom)).toBe(registry);
    const caches = store.get(consumerMessagesAtom);
    store.set(addMessagesBatchAtom, []);
    expect(store.get(consumerMessagesAtom)).toBe(caches);
  });

  it("creates and drops caches explicitly; unregistering keeps the cache", () => {
    store.set(addMessagesBatchAtom, [{ consumerId: "k1", message: msg(1) }]);
    store.set(initConsumerMessagesAtom, { consumerId: "k1", topic: "orders" });
    expect(store.get(consumerMessagesAtom).get("k1")).toEqual({ topic: "orders", messages: [], totalCount: 0 });
    store.set(addMessagesBatchAtom, [{ consumerId: "k1", message: msg(2) }]);
    store.set(unregisterConsumerAtom, "k1");
    expect(offsets("k1")).toEqual([2]);
    store.set(removeConsumerMessagesAtom, "k1");
    expect(store.get(consumerMessagesAtom).has("k1")).toBe(false);
  });
});
