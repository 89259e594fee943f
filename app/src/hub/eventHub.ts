import type { BackendLogEvent, ConsumerBufferFullEvent, KafkaMessage, KafkaMessageBatchEvent } from "../bridge/types";
import type { ConsumerMessage } from "../stores/consumerAtoms";
import type { NewLogEntry } from "../activityLog/store";
import type { AlertLists, RecordedMatch } from "./alerts";

/** While the page is hidden the web view gives no animation frames: flush on this timer instead. */
export const HIDDEN_FLUSH_MS = 100;

export interface EventHubDeps {
  listen: <T>(event: string, handler: (payload: T) => void) => Promise<() => void>;
  requestFrame: (callback: () => void) => number;
  cancelFrame: (handle: number) => void;
  setTimer: (callback: () => void, ms: number) => number;
  clearTimer: (handle: number) => void;
  /** True while the page is hidden (minimised or in the background). */
  isHidden: () => boolean;
  /** Registers for changes of the page's visibility; returns the unregistration. */
  onVisibilityChange: (callback: () => void) => () => void;
  now: () => string;

  addMessagesBatch: (pairs: ConsumerMessage[]) => void;
  /** The browser tab owning a consumer, if any. */
  owningTab: () => Map<string, string>;
  addTabMessages: (args: { tabId: string; messages: KafkaMessage[] }) => void;
  setConsumerPaused: (args: { consumerId: string; paused: boolean }) => void;
  setTabPaused: (args: { tabId: string; paused: boolean }) => void;

  alertLists: () => AlertLists;
  matchAlerts: (pairs: ConsumerMessage[], lists: AlertLists, triggeredAt: string) => RecordedMatch[];
  shouldNotify: (alertId: string) => boolean;
  /** The notification constructor when the web view offers one. */
  notifications: () => { permission: string; show: (title: string, options: { body: string; tag: string }) => void } | null;

  clusterName: (clusterId: string) => string | undefined;
  addLogEntry: (entry: NewLogEntry) => void;
}

interface QueuedBatch {
  consumerId: string;
  messages: KafkaMessage[];
}

type Pending = { kind: "frame"; handle: number } | { kind: "timer"; handle: number } | null;

/**
 * The page's one receiver of the backend's events. Batches are only queued by
 * the event callbacks and handed on together once per frame.
 */
export function startEventHub(deps: EventHubDeps): () => void {
  let active = true;
  let queue: QueuedBatch[] = [];
  let pending: Pending = null;
  const unlisteners: { unlistenBatch?: () => void; unlistenBufferFull?: () => void; unlistenBackendLog?: () => void } = {};

  const cancelPending = () => {
    if (pending?.kind === "frame") deps.cancelFrame(pending.handle);
    else if (pending?.kind === "timer") deps.clearTimer(pending.handle);
    pending = null;
  };

  const schedule = () => {
    if (!active) return;
    pending = deps.isHidden()
      ? { kind: "timer", handle: deps.setTimer(tick, HIDDEN_FLUSH_MS) }
      : { kind: "frame", handle: deps.requestFrame(tick) };
  };

  function tick() {
    pending = null;
    if (!active) return;
    flush();
    schedule();
  }

  function flush() {
    if (queue.length === 0) return;
    const batches = queue;
    queue = [];

    const pairs: ConsumerMessage[] = [];
    for (const batch of batches) for (const message of batch.messages) pairs.push({ consumerId: batch.consumerId, message });
    deps.addMessagesBatch(pairs);

    const owners = deps.owningTab();
    const perTab = new Map<string, KafkaMessage[]>();
    for (const batch of batches) {
      const tabId = owners.get(batch.consumerId);
      if (tabId === undefined) continue;
      const list = perTab.get(tabId);
      if (list) list.push(...batch.messages);
      else perTab.set(tabId, batch.messages.slice());
    }
    for (const [tabId, messages] of perTab) deps.addTabMessages({ tabId, messages });

    const matches = deps.matchAlerts(pairs, deps.alertLists(), deps.now());
    for (const match of matches) {
      const notifier = deps.notifications();
      if (!notifier || notifier.permission !== "granted" || !deps.shouldNotify(match.alertId)) continue;
      notifier.show(`Alert: ${match.alertName}`, { body: `Message matched in topic ${match.message.topic}`, tag: match.id });
    }
  }

  // A hidden page gets no frames, so a pending frame would never come: switch
  // to the timer (and back) the moment visibility changes.
  const stopVisibility = deps.onVisibilityChange(() => {
    if (!active) return;
    cancelPending();
    schedule();
  });

  schedule();

  const subscriptions = Promise.all([
    deps.listen<KafkaMessageBatchEvent>("kafka-messages-batch", (payload) => {
      if (!active || !payload || !Array.isArray(payload.messages) || payload.messages.length === 0) return;
      queue.push({ consumerId: payload.consumerId, messages: payload.messages });
    }),
    deps.listen<ConsumerBufferFullEvent>("kafka-consumer-buffer-full", (payload) => {
      if (!active || !payload) return;
      deps.setConsumerPaused({ consumerId: payload.consumerId, paused: true });
      const tabId = deps.owningTab().get(payload.consumerId);
      if (tabId !== undefined) deps.setTabPaused({ tabId, paused: true });
    }),
    deps.listen<BackendLogEvent>("kafka-backend-log", (payload) => {
      if (!active || !payload) return;
      deps.addLogEntry(backendLogEntry(payload, deps.clusterName));
    }),
  ]).then(([batch, bufferFull, backendLog]) => {
    unlisteners.unlistenBatch = batch;
    unlisteners.unlistenBufferFull = bufferFull;
    unlisteners.unlistenBackendLog = backendLog;
  }).catch((e: unknown) => console.error("Failed to subscribe to backend events:", e));

  return () => {
    active = false;
    cancelPending();
    stopVisibility();
    queue = [];
    void subscriptions.then(() => {
      unlisteners.unlistenBatch?.();
      unlisteners.unlistenBufferFull?.();
      unlisteners.unlistenBackendLog?.();
    });
  };
}

/** The activity-log entry of one backend log event. */
export function backendLogEntry(event: BackendLogEvent, clusterName: (clusterId: string) => string | undefined): NewLogEntry {
  const name = event.clusterId ? clusterName(event.clusterId) : undefined;
  const entry: NewLogEntry = {
    level: event.level,
    message: name !== undefined ? `[${name}] ${event.message}` : event.message,
    category: event.category ? event.category : "api",
  };
  if (event.details !== undefined && event.details !== null) entry.details = event.details;
  if (event.durationMs !== undefined && event.durationMs !== null) entry.durationMs = event.durationMs;
  return entry;
}
