import { atom } from "jotai";
import type { KafkaMessage } from "../bridge/types";

export type ConsumerSource = "manual" | "alert";

export interface RegisteredConsumer {
  id: string;
  clusterId: string;
  topic: string;
  source: ConsumerSource;
  messageCount: number;
  startedAt: string;
  isPaused: boolean;
}

export interface ConsumerMessageCache {
  topic: string;
  /** Newest first. */
  messages: KafkaMessage[];
  /** Every message delivered since the cache was made, including those cut off. */
  totalCount: number;
}

export interface ConsumerMessage {
  consumerId: string;
  message: KafkaMessage;
}

export const CONSUMER_CACHE_LIMIT = 1000;

/** Consumers the page started, in registration order. */
export const activeConsumersAtom = atom<Map<string, RegisteredConsumer>>(new Map());

/** The latest messages of every consumer. */
export const consumerMessagesAtom = atom<Map<string, ConsumerMessageCache>>(new Map());

export const registerConsumerAtom = atom(
  null,
  (get, set, entry: Pick<RegisteredConsumer, "id" | "clusterId" | "topic" | "source"> & Partial<RegisteredConsumer>) => {
    const next = new Map(get(activeConsumersAtom));
    next.set(entry.id, {
      messageCount: 0,
      startedAt: new Date().toISOString(),
      isPaused: false,
      ...entry,
    });
    set(activeConsumersAtom, next);
  },
);

export const unregisterConsumerAtom = atom(null, (get, set, consumerId: string) => {
  const current = get(activeConsumersAtom);
  if (!current.has(consumerId)) return;
  const next = new Map(current);
  next.delete(consumerId);
  set(activeConsumersAtom, next);
});

export const setConsumerPausedAtom = atom(null, (get, set, { consumerId, paused }: { consumerId: string; paused: boolean }) => {
  const current = get(activeConsumersAtom);
  const entry = current.get(consumerId);
  if (!entry) return;
  const next = new Map(current);
  next.set(consumerId, { ...entry, isPaused: paused });
  set(activeConsumersAtom, next);
});

export const initConsumerMessagesAtom = atom(null, (get, set, { consumerId, topic }: { consumerId: string; topic: string }) => {
  const next = new Map(get(consumerMessagesAtom));
  next.set(consumerId, { topic, messages: [], totalCount: 0 });
  set(consumerMessagesAtom, next);
});

export const removeConsumerMessagesAtom = atom(null, (get, set, consumerId: string) => {
  const current = get(consumerMessagesAtom);
  if (!current.has(consumerId)) return;
  const next = new Map(current);
  next.delete(consumerId);
  set(consumerMessagesAtom, next);
});

/** One flush of delivered messages, in delivery order: each store changes once. */
export const addMessagesBatchAtom = atom(null, (get, set, pairs: ConsumerMessage[]) => {
  if (pairs.length === 0) return;
  const groups = new Map<string, { topic: string; messages: KafkaMessage[] }>();
  for (const { consumerId, message } of pairs) {
    const group = groups.get(consumerId);
    if (group) group.messages.push(message);
    else groups.set(consumerId, { topic: message.topic, messages: [message] });
  }

  const caches = new Map(get(consumerMessagesAtom));
  for (const [consumerId, group] of groups) {
    const old = caches.get(consumerId);
    const fresh = group.messages.slice().reverse();
    const messages = old ? fresh.concat(old.messages) : fresh;
    if (messages.length > CONSUMER_CACHE_LIMIT) messages.length = CONSUMER_CACHE_LIMIT;
    caches.set(consumerId, { topic: group.topic, messages, totalCount: (old?.totalCount ?? 0) + group.messages.length });
  }
  set(consumerMessagesAtom, caches);

  const registry = get(activeConsumersAtom);
  let touched: Map<string, RegisteredConsumer> | null = null;
  for (const [consumerId, group] of groups) {
    const entry = registry.get(consumerId);
    if (!entry) continue;
    touched ??= new Map(registry);
    touched.set(consumerId, { ...entry, messageCount: entry.messageCount + group.messages.length });
  }
  if (touched) set(activeConsumersAtom, touched);
});
