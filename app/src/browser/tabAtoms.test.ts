import { describe, expect, it } from "vitest";
import { createStore } from "jotai";
import type { KafkaMessage } from "../bridge/types";
import type { MessageFilter } from "../query";
import { msg } from "../testing/messages";
import { registerConsumerAtom, unregisterConsumerAtom } from "../stores/consumerAtoms";
import { filterView, type FilterCache } from "./filteredView";
import { ANCHOR_BASE, initialAnchor, nextAnchor, type Anchor } from "./anchoring";
import {
  addFilterAtom,
  addTabMessagesAtom,
  clearTabMessagesAtom,
  consumerTabMapAtom,
  filteredMessagesAtom,
  messageStatsAtom,
  registerTopicBrowserTabAtom,
  resetTabAtom,
  runningBrowserTabsAtom,
  setTabConsumerAtom,
  tabFiltersAtom,
  tabMessagesAtom,
  tabRunningConsumerAtom,
  tabStartingAtom,
  toggleFilterAtom,
  topicBrowserTabsAtom,
  updateTabSettingsAtom,
} from "./tabAtoms";

const batch = (from: number, count: number) => Array.from({ length: count }, (_, i) => msg(from + i));
const offsets = (list: KafkaMessage[]) => list.map((m) => m.offset);
const even: MessageFilter = { id: "f-even", type: "text", label: "even", enabled: true, value: "[02468]$", operator: "regex" };
const evenOnly = (m: KafkaMessage) => m.offset % 2 === 0;

function tabStore(maxMessages = 50000) {
  const store = createStore();
  const tabId = `tab-${Math.random()}`;
  store.set(registerTopicBrowserTabAtom, tabId);
  store.set(updateTabSettingsAtom, { tabId, updates: { maxMessages } });
  return { store, tabId };
}

describe("incremental filtered view", () => {
  // Counts the messages the matcher sees, to tell an increment from a recompute.
  function counting() {
    let tested = 0;
    const matches = (m: KafkaMessage) => (tested++, evenOnly(m));
    return { matches, tested: () => tested, reset: () => (tested = 0) };
  }

  it.each([
    // name, buffer before, messages added in front, max, recomputed?, expected offsets
    { name: "new messages in front", before: 10, added: 4, max: 100, recompute: false, tested: 4 },
    { name: "overflow drops the passing tail", before: 10, added: 4, max: 12, recompute: false, tested: 4 },
    { name: "batch longer than the buffer", before: 10, added: 15, max: 12, recompute: true, tested: 12 },
    { name: "empty batch keeps the list", before: 10, added: 0, max: 100, recompute: false, tested: 0 },
  ])("$name", ({ before, added, max, recompute, tested }) => {
    const filters = [even];
    const c = counting();
    const old = batch(0, before).reverse();
    const first = filterView(undefined, old, filters, c.matches);
    c.reset();

    const fresh = batch(before, added).reverse();
    const buffer = added === 0 ? old : fresh.concat(old).slice(0, max);
    const next = filterView(first.cache, buffer, filters, c.matches);

    expect(offsets(next.result)).toEqual(offsets(buffer.filter(evenOnly)));
    expect(c.tested()).toBe(tested);
    expect(next.cache!.prevRaw).toBe(buffer);
    if (added === 0) expect(next.result).toBe(first.result);
    if (recompute) expect(c.tested()).toBe(buffer.length);
  });

  it("recomputes when the filter list changes and returns the buffer with no enabled filter", () => {
    const c = counting();
    const buffer = batch(0, 20).reverse();
    const first = filterView(undefined, buffer, [even], c.matches);
    c.reset();
    const toggled = [{ ...even, enabled: false }];
    const none = filterView(first.cache, buffer, toggled, c.matches);
    expect(none.result).toBe(buffer);
    expect(none.cache).toBeUndefined();
    const again = filterView(none.cache, buffer, [even], c.matches);
    expect(c.tested()).toBe(20);
    expect(offsets(again.result)).toEqual(offsets(buffer.filter(evenOnly)));
  });

  it("keeps the same result when only non-matching messages arrive", () => {
    const buffer = batch(0, 10).reverse();
    const filters = [even];
    const first = filterView(undefined, buffer, filters, evenOnly);
    const next = filterView(first.cache as FilterCache, [msg(11), ...buffer], filters, evenOnly);
    expect(next.result).toBe(first.result);
  });
});

describe("browser tab cells", () => {
  it("puts batches in front newest first, cuts at Max and counts every message received", () => {
    const { store, tabId } = tabStore(5);
    store.set(addTabMessagesAtom, { tabId, messages: batch(0, 3) });
    store.set(addTabMessagesAtom, { tabId, messages: [] });
    store.set(addTabMessagesAtom, { tabId, messages: batch(3, 4) });
    expect(offsets(store.get(tabMessagesAtom(tabId)))).toEqual([6, 5, 4, 3, 2]);
    store.set(addTabMessagesAtom, { tabId, messages: batch(7, 8) });
    expect(offsets(store.get(tabMessagesAtom(tabId)))).toEqual([14, 13, 12, 11, 10]);
    expect(store.get(messageStatsAtom(tabId))).toMatchObject({ buffered: 5, filtered: 5, total: 15 });
  });

  it("keeps the memory estimate equal to a full count as messages come and fall off", () => {
    const { store, tabId } = tabStore(50);
    const withKey = (m: KafkaMessage, i: number) => ({ ...m, key: "k".repeat(i % 7), headers: i % 3 ? [] : [{ key: "h", value: "vv" }] });
    for (let i = 0; i < 12; i++) store.set(addTabMessagesAtom, { tabId, messages: batch(i * 9, 9).map(withKey) });
    const buffer = store.get(tabMessagesAtom(tabId));
    const expected = buffer.reduce(
      (sum, m) => sum + 2 * (m.value.length + (m.key?.length ?? 0) + m.topic.length + m.timestamp.length) + m.headers.length * 6 + 80,
      0,
    );
    expect(store.get(messageStatsAtom(tabId)).memoryBytes).toBe(expected);
  });

  it("filters incrementally through the cells and drops the cache on clear", () => {
    const { store, tabId } = tabStore(6);
    store.set(addFilterAtom, { tabId, filter: even });
    store.set(addTabMessagesAtom, { tabId, messages: batch(0, 4) });
    expect(offsets(store.get(filteredMessagesAtom(tabId)))).toEqual([2, 0]);
    store.set(addTabMessagesAtom, { tabId, messages: batch(4, 4) });
    expect(offsets(store.get(filteredMessagesAtom(tabId)))).toEqual([6, 4, 2]);
    store.set(toggleFilterAtom, { tabId, filterId: even.id });
    expect(store.get(messageStatsAtom(tabId))).toMatchObject({ filtered: 6, buffered: 6, total: 8 });
    store.set(clearTabMessagesAtom, tabId);
    expect(store.get(messageStatsAtom(tabId))).toEqual({ filtered: 0, buffered: 0, total: 0, memoryBytes: 0 });
  });

  it("derives running from the page registry, and a reset forgets everything of the tab", () => {
    const { store, tabId } = tabStore();
    store.set(setTabConsumerAtom, { tabId, consumerId: "c1" });
    expect(store.get(tabRunningConsumerAtom(tabId))).toBeNull();
    store.set(registerConsumerAtom, { id: "c1", clusterId: "k", topic: "t", source: "manual" });
    expect(store.get(tabRunningConsumerAtom(tabId))).toBe("c1");
    expect(store.get(runningBrowserTabsAtom)).toEqual(new Set([tabId]));
    // Stopped elsewhere: the registry entry goes, the tab is no longer running.
    store.set(unregisterConsumerAtom, "c1");
    expect(store.get(tabRunningConsumerAtom(tabId))).toBeNull();
    expect(store.get(runningBrowserTabsAtom).size).toBe(0);

    store.set(addFilterAtom, { tabId, filter: even });
    store.set(tabStartingAtom(tabId), true);
    store.set(resetTabAtom, tabId);
    store.set(resetTabAtom, tabId);
    expect(store.get(topicBrowserTabsAtom).has(tabId)).toBe(false);
    expect(store.get(consumerTabMapAtom).size).toBe(0);
    expect([store.get(tabFiltersAtom(tabId)), store.get(tabStartingAtom(tabId))]).toEqual([[], false]);
  });
});

describe("list anchoring", () => {
  function feed(store: ReturnType<typeof createStore>, tabId: string, anchor: Anchor, messages: KafkaMessage[]) {
    store.set(addTabMessagesAtom, { tabId, messages });
    return nextAnchor(anchor, store.get(filteredMessagesAtom(tabId)));
  }

  it("lowers the first index by the rows put in front, also once the buffer is full", () => {
    const { store, tabId } = tabStore(20);
    let a = feed(store, tabId, initialAnchor(), batch(0, 10));
    expect(a.firstIndex).toBe(ANCHOR_BASE);
    a = feed(store, tabId, a, batch(10, 15));
    expect(a.firstIndex).toBe(ANCHOR_BASE - 15);
    // Buffer full: the count stays 20 but 7 more rows came in front.
    a = feed(store, tabId, a, batch(25, 7));
    expect(a.firstIndex).toBe(ANCHOR_BASE - 22);
  });

  it("counts only the passing messages under a filter and returns to the base when the list is rebuilt", () => {
    const { store, tabId } = tabStore(10);
    store.set(addFilterAtom, { tabId, filter: even });
    let a = feed(store, tabId, initialAnchor(), batch(0, 10));
    a = feed(store, tabId, a, [msg(11), msg(13)]);
    expect(a.firstIndex).toBe(ANCHOR_BASE);
    a = feed(store, tabId, a, batch(14, 4));
    expect(a.firstIndex).toBe(ANCHOR_BASE - 2);
    store.set(toggleFilterAtom, { tabId, filterId: even.id });
    a = nextAnchor(a, store.get(filteredMessagesAtom(tabId)));
    expect(a.firstIndex).toBe(ANCHOR_BASE);
  });

  it("never hands the list a negative index", () => {
    const { store, tabId } = tabStore(300000);
    let a = feed(store, tabId, initialAnchor(), batch(0, 1));
    a = feed(store, tabId, a, batch(1, 150000));
    expect(a.firstIndex).toBe(ANCHOR_BASE - 150000);
    a = feed(store, tabId, a, batch(150001, 100000));
    expect(a.firstIndex).toBeGreaterThanOrEqual(0);
  });
});
