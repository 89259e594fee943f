import type { createStore } from "jotai";
import { kafkaStopConsuming } from "../bridge/commands";
import { consumerTabMapAtom, setTabConsumerAtom } from "../browser/tabAtoms";
import { unregisterConsumerAtom } from "../stores/consumerAtoms";
import { useTabStore } from "../stores/tabStore";

type Store = ReturnType<typeof createStore>;

/**
 * Stops a consumer from the results view. Whatever the backend answers, the
 * page forgets the consumer: a browser tab that owns it leaves its LIVE state
 * and the registry entry goes, so nothing keeps showing a consumer that may be gone.
 */
export async function stopResultsConsumer(
  store: Store,
  clusterId: string,
  consumerId: string,
  stop: (clusterId: string, consumerId: string) => Promise<unknown> = kafkaStopConsuming,
): Promise<void> {
  try {
    await stop(clusterId, consumerId);
  } catch (e) {
    console.error("Failed to stop consumer:", e);
  }
  // Looked up after the call: the tab that owns the consumer now, not one
  // that has meanwhile moved on to a consumer of its own.
  const tabId = store.get(consumerTabMapAtom).get(consumerId);
  if (tabId !== undefined) {
    store.set(setTabConsumerAtom, { tabId, consumerId: null });
    useTabStore.getState().setHasActiveConsumer(tabId, false);
  }
  store.set(unregisterConsumerAtom, consumerId);
}
