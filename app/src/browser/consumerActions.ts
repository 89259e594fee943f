// What the browser does with its tab's consumer: start, stop, resume, and end
// the tab. Plain functions over the page store, so a closed tab that is not
// shown is ended the same way as the shown one.
import type { createStore } from "jotai";
import type { ConsumeStartPosition, StartConsumingResponse, SuccessResponse } from "../bridge/types";
import { rejectionText } from "../bridge/rejection";
import { kafkaResumeConsuming, kafkaStartConsuming, kafkaStopConsuming } from "../bridge/commands";
import {
  initConsumerMessagesAtom,
  registerConsumerAtom,
  removeConsumerMessagesAtom,
  setConsumerPausedAtom,
  unregisterConsumerAtom,
} from "../stores/consumerAtoms";
import {
  clearTabMessagesAtom,
  resetTabAtom,
  setTabConsumerAtom,
  setTabPausedAtom,
  tabConsumerIdAtom,
  tabSettingsAtom,
  tabStartingAtom,
  topicBrowserTabsAtom,
} from "./tabAtoms";

type Store = ReturnType<typeof createStore>;

export interface ConsumerCalls {
  start: (
    clusterId: string,
    options: { topicName: string; startFrom: ConsumeStartPosition; partitions?: number[]; bufferLimit?: number; groupId?: string },
  ) => Promise<StartConsumingResponse>;
  stop: (clusterId: string, consumerId: string) => Promise<SuccessResponse>;
  resume: (clusterId: string, consumerId: string) => Promise<SuccessResponse>;
}

export const bridgeConsumerCalls: ConsumerCalls = {
  start: kafkaStartConsuming,
  stop: kafkaStopConsuming,
  resume: kafkaResumeConsuming,
};

export interface TabRef {
  tabId: string;
  clusterId: string;
  topicName: string;
}

/** Starts the tab's consumer; answers the error text to show, or null on success. */
export async function startTabConsumer(store: Store, calls: ConsumerCalls, { tabId, clusterId, topicName }: TabRef): Promise<string | null> {
  if (store.get(tabStartingAtom(tabId))) return null;
  store.set(tabStartingAtom(tabId), true);
  const settings = store.get(tabSettingsAtom(tabId));
  try {
    const answer = await calls.start(clusterId, {
      topicName,
      startFrom: settings.startFrom,
      partitions: settings.partitions === "all" ? undefined : [...settings.partitions].sort((a, b) => a - b),
      bufferLimit: settings.maxMessages,
      groupId: settings.groupId,
    });
    if (!answer.success) return answer.error || "Failed to start consumer";
    // Closed while the start was under way: nobody would ever stop it.
    if (!store.get(topicBrowserTabsAtom).has(tabId)) {
      calls.stop(clusterId, answer.consumerId).catch(() => undefined);
      return null;
    }
    store.set(clearTabMessagesAtom, tabId);
    store.set(setTabConsumerAtom, { tabId, consumerId: answer.consumerId });
    store.set(registerConsumerAtom, { id: answer.consumerId, clusterId, topic: topicName, source: "manual" });
    store.set(initConsumerMessagesAtom, { consumerId: answer.consumerId, topic: topicName });
    return null;
  } catch (e) {
    return rejectionText(e);
  } finally {
    store.set(tabStartingAtom(tabId), false);
  }
}

export async function stopTabConsumer(store: Store, calls: ConsumerCalls, tabId: string, clusterId: string) {
  const consumerId = store.get(tabConsumerIdAtom(tabId));
  if (consumerId === null) return;
  try {
    await calls.stop(clusterId, consumerId);
  } catch (e) {
    console.error("Failed to stop consumer:", e);
  }
  // Only forget the consumer this stop was for; a new start may have replaced it meanwhile.
  if (store.get(tabConsumerIdAtom(tabId)) === consumerId) store.set(setTabConsumerAtom, { tabId, consumerId: null });
  store.set(unregisterConsumerAtom, consumerId);
}

/** Resumes a consumer held at its buffer limit; answers the error text, or null. */
export async function resumeTabConsumer(store: Store, calls: ConsumerCalls, tabId: string, clusterId: string): Promise<string | null> {
  const consumerId = store.get(tabConsumerIdAtom(tabId));
  if (consumerId === null) return null;
  try {
    await calls.resume(clusterId, consumerId);
  } catch (e) {
    console.error("Failed to resume consumer:", e);
    return rejectionText(e);
  }
  store.set(setTabPausedAtom, { tabId, paused: false });
  store.set(setConsumerPausedAtom, { consumerId, paused: false });
  return null;
}

/** Ends a closed tab: stops its consumer without waiting and forgets all of it. Safe to run twice. */
export function endTab(store: Store, calls: ConsumerCalls, tabId: string, clusterId: string) {
  const consumerId = store.get(tabConsumerIdAtom(tabId));
  if (consumerId !== null) {
    calls.stop(clusterId, consumerId).catch(() => undefined);
    store.set(unregisterConsumerAtom, consumerId);
    store.set(removeConsumerMessagesAtom, consumerId);
  }
  store.set(resetTabAtom, tabId);
}
