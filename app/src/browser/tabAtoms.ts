// Per-tab cells of the message browser that the event hub feeds.
import { atom } from "jotai";
import { atomFamily } from "jotai-family";
import type { ConsumeStartPosition, KafkaMessage } from "../bridge/types";
import type { MessageFilter } from "../query";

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

export const addTabMessagesAtom = atom(null, (get, set, { tabId, messages }: { tabId: string; messages: KafkaMessage[] }) => {
  if (messages.length === 0) return;
  const { maxMessages } = get(tabSettingsAtom(tabId));
  const buffer = messages.slice().reverse().concat(get(tabMessagesAtom(tabId)));
  if (buffer.length > maxMessages) buffer.length = maxMessages;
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
