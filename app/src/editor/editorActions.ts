// What the mounted query editor does: run, stop and resume statements. Plain
// functions over the page's store, so they are tested without a window.
import type { createStore } from "jotai";
import type { ConsumeStartPosition, StartConsumingResponse, SuccessResponse } from "../bridge/types";
import { rejectionText } from "../bridge/rejection";
import { consumerTabMapAtom, setTabConsumerAtom, setTabPausedAtom } from "../browser/tabAtoms";
import type { LogOptions } from "../activityLog/store";
import { offsetsEqual, type DslOffset, type DslStatement } from "../query";
import {
  activeConsumersAtom,
  consumerMessagesAtom,
  registerConsumerAtom,
  removeConsumerMessagesAtom,
  setConsumerPausedAtom,
  unregisterConsumerAtom,
} from "../stores/consumerAtoms";
import { lastRunLineAtom, parsedQueriesAtom, isValidAtom, runErrorAtom, runningQueriesAtom } from "./editorAtoms";

type Store = ReturnType<typeof createStore>;

export interface EditorBridge {
  start: (clusterId: string, options: { topicName: string; startFrom: ConsumeStartPosition }) => Promise<StartConsumingResponse>;
  stop: (clusterId: string, consumerId: string) => Promise<SuccessResponse>;
  resume: (clusterId: string, consumerId: string) => Promise<SuccessResponse>;
}

export interface EditorLog {
  info: (message: string, options?: LogOptions) => void;
  warning: (message: string, options?: LogOptions) => void;
  error: (message: string, options?: LogOptions) => void;
}

export interface EditorActionDeps {
  store: Store;
  key: string;
  clusterId: string;
  isConnected: () => boolean;
  bridge: EditorBridge;
  log: EditorLog;
  now?: () => number;
}

export interface EditorActions {
  runStatement: (line: number) => Promise<void>;
  stopRunningQuery: (consumerId: string) => Promise<void>;
  resumeConsumer: (consumerId: string) => Promise<void>;
  runAllStatements: () => Promise<void>;
  stopAllQueries: () => Promise<void>;
  /** Ctrl/Cmd+Enter: stops the last-run statement when it runs, else runs it. */
  toggleLastRun: () => Promise<void>;
}

export function startPositionOf(offset: DslOffset): ConsumeStartPosition {
  if (offset === "earliest") return { type: "beginning" };
  if (offset === "latest") return { type: "end" };
  return { type: "timestamp", timestamp: offset.timestamp };
}

function positionText(offset: DslOffset): string {
  if (offset === "earliest") return "from beginning";
  if (offset === "latest") return "from latest";
  return `from timestamp ${offset.timestamp}`;
}

const details = (...lines: (string | false)[]) => lines.filter((l): l is string => l !== false).join("\n");

export function createEditorActions(deps: EditorActionDeps): EditorActions {
  const { store, key, clusterId, bridge, log } = deps;
  const now = deps.now ?? (() => Date.now());

  /** Stopped caches of a topic that no zone can show any more; only `keep` survives. */
  const dropStaleCaches = (topic: string, keep?: string) => {
    const registry = store.get(activeConsumersAtom);
    for (const [id, cache] of store.get(consumerMessagesAtom)) {
      if (id !== keep && cache.topic === topic && !registry.has(id)) store.set(removeConsumerMessagesAtom, id);
    }
  };

  const runStatement = async (line: number) => {
    const statement = store.get(parsedQueriesAtom(key)).find((s) => s.line === line);
    if (!statement || !deps.isConnected() || !store.get(isValidAtom(key))) return;
    store.set(runErrorAtom(key), null);
    store.set(lastRunLineAtom(key), line);
    const started = now();

    const topic = statement.topicName;
    const isAlert = statement.type === "alert";
    const kind = isAlert ? `alert "${statement.alertName ?? ""}"` : "query";
    const category = isAlert ? "alert" : "consumer";
    const word = isAlert ? "Alert" : "Consumer";
    const position = positionText(statement.offset);
    const alertLine = isAlert && `Alert: ${statement.alertName ?? ""}`;

    log.info(`Starting ${kind} consumer on topic: ${topic}`, {
      category,
      details: details(`Topic: ${topic}`, `Offset: ${position}`, `Query line: ${line}`, alertLine),
    });
    try {
      const answer = await bridge.start(clusterId, { topicName: topic, startFrom: startPositionOf(statement.offset) });
      const durationMs = now() - started;
      if (answer?.success && answer.consumerId) {
        dropStaleCaches(topic);
        store.set(registerConsumerAtom, { id: answer.consumerId, clusterId, topic, source: isAlert ? "alert" : "manual" });
        log.info(`${word} started: ${topic}`, {
          category,
          durationMs,
          details: details(`Topic: ${topic}`, `Consumer ID: ${answer.consumerId}`, `Offset: ${position}`, alertLine),
        });
        return;
      }
      const text = answer?.error || "Failed to start consumer";
      store.set(runErrorAtom(key), text);
      log.error(`Failed to start ${kind}: ${topic}`, { category, durationMs, details: details(`Topic: ${topic}`, `Error: ${text}`) });
    } catch (e) {
      const text = rejectionText(e) || "Failed to start consumer";
      store.set(runErrorAtom(key), text);
      log.error(`${word} error: ${topic}`, { category, durationMs: now() - started, details: details(`Topic: ${topic}`, `Error: ${text}`) });
    }
  };

  const stopRunningQuery = async (consumerId: string) => {
    const query = store.get(runningQueriesAtom(key)).get(consumerId);
    const topic = query?.topicName ?? store.get(activeConsumersAtom).get(consumerId)?.topic ?? "unknown";
    const count = query?.messageCount ?? 0;
    log.info(`Stopping consumer on topic: ${topic}`, {
      category: "consumer",
      details: details(`Topic: ${topic}`, `Consumer ID: ${consumerId}`, `Messages received: ${count}`),
    });
    try {
      await bridge.stop(clusterId, consumerId);
      log.info(`Consumer stopped: ${topic}`, {
        category: "consumer",
        details: details(`Topic: ${topic}`, `Consumer ID: ${consumerId}`, `Total messages: ${count}`),
      });
    } catch (e) {
      console.error("Failed to stop consumer:", e);
      log.warning(`Consumer stop may have failed: ${topic}`, {
        category: "consumer",
        details: details(`Topic: ${topic}`, `Consumer ID: ${consumerId}`, `Error: ${rejectionText(e) || "Unknown error"}`),
      });
    }
    // A browser tab reading this consumer must stop showing it as live too.
    const tabId = store.get(consumerTabMapAtom).get(consumerId);
    if (tabId !== undefined) store.set(setTabConsumerAtom, { tabId, consumerId: null });
    store.set(unregisterConsumerAtom, consumerId);
    // This run's result stays; older stopped results of the topic could never be shown again.
    if (topic !== "unknown") dropStaleCaches(topic, consumerId);
  };

  const resumeConsumer = async (consumerId: string) => {
    const topic = store.get(activeConsumersAtom).get(consumerId)?.topic ?? "unknown";
    try {
      await bridge.resume(clusterId, consumerId);
      store.set(setConsumerPausedAtom, { consumerId, paused: false });
      const tabId = store.get(consumerTabMapAtom).get(consumerId);
      if (tabId !== undefined) store.set(setTabPausedAtom, { tabId, paused: false });
      log.info(`Consumer resumed: ${topic}`, { category: "consumer", details: details(`Topic: ${topic}`, `Consumer ID: ${consumerId}`) });
    } catch (e) {
      const text = rejectionText(e) || "Failed to resume consumer";
      store.set(runErrorAtom(key), text);
      log.error(`Consumer resume failed: ${topic}`, {
        category: "consumer",
        details: details(`Topic: ${topic}`, `Consumer ID: ${consumerId}`, `Error: ${text}`),
      });
    }
  };

  const isRunning = (s: DslStatement) => {
    for (const q of store.get(runningQueriesAtom(key)).values()) {
      if (q.topicName === s.topicName && offsetsEqual(q.offset, s.offset)) return q;
    }
    return undefined;
  };

  const runAllStatements = async () => {
    if (!deps.isConnected() || !store.get(isValidAtom(key))) return;
    for (const s of store.get(parsedQueriesAtom(key))) {
      if (!isRunning(s)) await runStatement(s.line);
    }
  };

  const stopAllQueries = async () => {
    for (const id of [...store.get(runningQueriesAtom(key)).keys()]) await stopRunningQuery(id);
  };

  const toggleLastRun = async () => {
    const statements = store.get(parsedQueriesAtom(key));
    const last = store.get(lastRunLineAtom(key));
    const target = statements.find((s) => s.line === last) ?? statements[0];
    if (!target) return;
    const running = isRunning(target);
    if (running) await stopRunningQuery(running.consumerId);
    else await runStatement(target.line);
  };

  return { runStatement, stopRunningQuery, resumeConsumer, runAllStatements, stopAllQueries, toggleLastRun };
}
