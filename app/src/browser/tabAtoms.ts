// Per-tab cells of the message browser that the event hub feeds.
import { atom } from "jotai";
import { atomFamily } from "jotai-family";
import type { ConsumeStartPosition, KafkaMessage } from "../bridge/types";
import { matchesAllFilters, type MessageFilter } from "../query";
import { activeConsumersAtom } from "../stores/consumerAtoms";
import { filterView, type FilterCache } from "./filteredView";
import { linkFront } from "./frontLinks";
import { messageMemoryBytes } from "./messageText";

export interface TopicBrowserSettings {
  startFrom: ConsumeStartPosition;
  partitions: "all" | number[];
  maxMessages: number;
  groupId?: string;
}

export const defaultTabSettings: TopicBrowserSettings = { startFrom: { type: "end" }, partitions: "all", maxMessages: 50000 };

export const tabSettingsAtom = atomFamily((_tabId: string) =>
  atom<TopicBrowserSettings>({ ...defaultTabSettings, startFrom: { ...defaultTabSettings.startFrom } }),
);
export const tabFiltersAtom = atomFamily((_tabId: string) => atom<MessageFilter[]>([]));
export const tabMessagesAtom = atomFamily((_tabId: string) => atom<KafkaMessage[]>([]));
export const tabConsumerIdAtom = atomFamily((_tabId: string) => atom<string | null>(null));
export const tabTotalCountAtom = atomFamily((_tabId: string) => atom(0));
export const tabPausedAtom = atomFamily((_tabId: string) => atom(false));
/** A start is in flight; kept per tab so it survives a switch to another tab and back. */
export const tabStartingAtom = atomFamily((_tabId: string) => atom(false));

/**
 * The tab's consumer while the page registry still knows it: a consumer stopped
 * elsewhere (navigator, query editor, results view) leaves the registry, and
 * the tab stops showing it as running.
 */
export const tabRunningConsumerAtom = atomFamily((tabId: string) =>
  atom((get) => {
    const consumerId = get(tabConsumerIdAtom(tabId));
    return consumerId !== null && get(activeConsumersAtom).has(consumerId) ? consumerId : null;
  }),
);

/** Browser tabs whose consumer runs. */
export const runningBrowserTabsAtom = atom((get) => {
  const running = new Set<string>();
  for (const tabId of get(topicBrowserTabsAtom)) if (get(tabRunningConsumerAtom(tabId)) !== null) running.add(tabId);
  return running;
});

/** Browser tabs shown at least once and not closed. */
export const topicBrowserTabsAtom = atom<Set<string>>(new Set<string>());

/** Consumer id to the browser tab that owns it. */
export const consumerTabMapAtom = atom((get) => {
  const map = new Map<string, string>();
  for (const tabId of get(topicBrowserTabsAtom)) {
    const consumerId = get(tabConsumerIdAtom(tabId));
    if (consumerId !== null) map.set(consumerId, tabId);
  }
  return map;
});

export const registerTopicBrowserTabAtom = atom(null, (get, set, tabId: string) => {
  const current = get(topicBrowserTabsAtom);
  if (current.has(tabId)) return;
  set(topicBrowserTabsAtom, new Set(current).add(tabId));
});

// Memory estimate per buffer list, carried from list to list as messages come and go.
const bufferBytes = new WeakMap<KafkaMessage[], number>();

function bytesOf(buffer: KafkaMessage[]): number {
  let bytes = bufferBytes.get(buffer);
  if (bytes === undefined) {
    bytes = 0;
    for (const m of buffer) bytes += messageMemoryBytes(m);
    bufferBytes.set(buffer, bytes);
  }
  return bytes;
}

export const addTabMessagesAtom = atom(null, (get, set, { tabId, messages }: { tabId: string; messages: KafkaMessage[] }) => {
  if (messages.length === 0) return;
  const { maxMessages } = get(tabSettingsAtom(tabId));
  const old = get(tabMessagesAtom(tabId));
  const fresh = messages.length > maxMessages ? messages.slice(messages.length - maxMessages) : messages;
  const keep = Math.min(old.length, maxMessages - fresh.length);
  const buffer = new Array<KafkaMessage>(fresh.length + keep);
  for (let i = 0; i < fresh.length; i++) buffer[i] = fresh[fresh.length - 1 - i];
  for (let i = 0; i < keep; i++) buffer[fresh.length + i] = old[i];

  const oldBytes = bufferBytes.get(old);
  if (oldBytes !== undefined) {
    let bytes = oldBytes;
    for (const m of fresh) bytes += messageMemoryBytes(m);
    for (let i = keep; i < old.length; i++) bytes -= messageMemoryBytes(old[i]);
    bufferBytes.set(buffer, bytes);
  }
  if (keep > 0) linkFront(buffer, old, fresh.length);

  set(tabMessagesAtom(tabId), buffer);
  set(tabTotalCountAtom(tabId), get(tabTotalCountAtom(tabId)) + messages.length);
});

export const setTabConsumerAtom = atom(null, (_get, set, { tabId, consumerId }: { tabId: string; consumerId: string | null }) => {
  set(tabConsumerIdAtom(tabId), consumerId);
  set(tabPausedAtom(tabId), false);
});

export const setTabPausedAtom = atom(null, (_get, set, { tabId, paused }: { tabId: string; paused: boolean }) => {
  set(tabPausedAtom(tabId), paused);
});

// Every filter action writes a new list: the filtered view tells a changed
// filter list from an unchanged one by identity.
export const addFilterAtom = atom(null, (get, set, { tabId, filter }: { tabId: string; filter: MessageFilter }) => {
  set(tabFiltersAtom(tabId), [...get(tabFiltersAtom(tabId)), filter]);
});

export const removeFilterAtom = atom(null, (get, set, { tabId, filterId }: { tabId: string; filterId: string }) => {
  set(
    tabFiltersAtom(tabId),
    get(tabFiltersAtom(tabId)).filter((f) => f.id !== filterId),
  );
});

export const toggleFilterAtom = atom(null, (get, set, { tabId, filterId }: { tabId: string; filterId: string }) => {
  set(
    tabFiltersAtom(tabId),
    get(tabFiltersAtom(tabId)).map((f) => (f.id === filterId ? { ...f, enabled: !f.enabled } : f)),
  );
});

export const updateFilterAtom = atom(
  null,
  (get, set, { tabId, filterId, updates }: { tabId: string; filterId: string; updates: Partial<MessageFilter> }) => {
    set(
      tabFiltersAtom(tabId),
      get(tabFiltersAtom(tabId)).map((f) => (f.id === filterId ? { ...f, ...updates } : f)),
    );
  },
);

export const clearFiltersAtom = atom(null, (_get, set, tabId: string) => {
  set(tabFiltersAtom(tabId), []);
});

// Kept outside the cells: the cache is a memo of the derivation, not state.
const filterCaches = new Map<string, FilterCache>();

const matchEnabled = (m: KafkaMessage, enabled: MessageFilter[]) => matchesAllFilters(m, enabled);

/** The buffer's messages that pass every enabled filter, newest first. */
export const filteredMessagesAtom = atomFamily((tabId: string) =>
  atom((get) => {
    const view = filterView(filterCaches.get(tabId), get(tabMessagesAtom(tabId)), get(tabFiltersAtom(tabId)), matchEnabled);
    if (view.cache) filterCaches.set(tabId, view.cache);
    else filterCaches.delete(tabId);
    return view.result;
  }),
);

export interface MessageStats {
  filtered: number;
  buffered: number;
  total: number;
  memoryBytes: number;
}

export const messageStatsAtom = atomFamily((tabId: string) =>
  atom((get): MessageStats => {
    const buffer = get(tabMessagesAtom(tabId));
    return {
      filtered: get(filteredMessagesAtom(tabId)).length,
      buffered: buffer.length,
      total: get(tabTotalCountAtom(tabId)),
      memoryBytes: bytesOf(buffer),
    };
  }),
);

// Yes/no views of the counts, so the parts of the tab that only show or hide
// on them do not redraw with every arrival.
export const tabHasRowsAtom = atomFamily((tabId: string) => atom((get) => get(filteredMessagesAtom(tabId)).length > 0));
export const tabHasBufferedAtom = atomFamily((tabId: string) => atom((get) => get(tabMessagesAtom(tabId)).length > 0));

export const clearTabMessagesAtom = atom(null, (_get, set, tabId: string) => {
  set(tabMessagesAtom(tabId), []);
  set(tabTotalCountAtom(tabId), 0);
  filterCaches.delete(tabId);
});

export const updateTabSettingsAtom = atom(
  null,
  (get, set, { tabId, updates }: { tabId: string; updates: Partial<TopicBrowserSettings> }) => {
    set(tabSettingsAtom(tabId), { ...get(tabSettingsAtom(tabId)), ...updates });
  },
);

export const resetTabAtom = atom(null, (get, set, tabId: string) => {
  set(tabMessagesAtom(tabId), []);
  set(tabFiltersAtom(tabId), []);
  set(tabConsumerIdAtom(tabId), null);
  set(tabTotalCountAtom(tabId), 0);
  set(tabPausedAtom(tabId), false);
  set(tabStartingAtom(tabId), false);
  filterCaches.delete(tabId);
  const tabs = get(topicBrowserTabsAtom);
  if (tabs.has(tabId)) {
    const next = new Set(tabs);
    next.delete(tabId);
    set(topicBrowserTabsAtom, next);
  }
});
