import { create } from "zustand";
import { announceListChange } from "../bridge/listChanges";
import { evaluateCondition } from "./evaluator";
import { matchesAllFilters } from "./filters";
import { getAlertStatements, parseDsl } from "./parser";
import { isRecord, isString, randomUuid, readList, writeList } from "./storage";
import type {
  AlertDefinition,
  ConsumedMessage,
  KafkaMessage,
  LegacyAlert,
  MessageFilter,
  TriggeredAlert,
} from "./types";

export const maxTriggeredAlerts = 100;
export const notifyIntervalMs = 5000;

export const alertDefinitionsKey = (clusterId: string) => `kafka-alert-definitions-${clusterId}`;
export const triggeredAlertsKey = (clusterId: string) => `kafka-triggered-alerts-${clusterId}`;
export const legacyAlertsKey = (clusterId: string) => `kafka-alerts-${clusterId}`;

const absentOr = <T>(v: unknown, check: (x: unknown) => x is T) => v === undefined || v === null || check(v);
const isBoolean = (v: unknown): v is boolean => typeof v === "boolean";
const isConditionList = (v: unknown): v is MessageFilter[] => Array.isArray(v) && v.every(isRecord);

function isAlertDefinition(v: unknown): v is AlertDefinition {
  return (
    isRecord(v) &&
    isString(v.id) &&
    isString(v.clusterId) &&
    isString(v.name) &&
    isString(v.topicName) &&
    isBoolean(v.enabled) &&
    absentOr(v.conditions, isConditionList) &&
    absentOr(v.whereCondition, isRecord) &&
    absentOr(v.sourceQueryFileId, isString) &&
    absentOr(v.createdAt, isString) &&
    absentOr(v.updatedAt, isString)
  );
}

function isTriggeredAlert(v: unknown): v is TriggeredAlert {
  return (
    isRecord(v) &&
    isString(v.id) &&
    isString(v.alertId) &&
    isString(v.alertName) &&
    isString(v.clusterId) &&
    isString(v.topicName) &&
    isRecord(v.message) &&
    isString(v.triggeredAt) &&
    isBoolean(v.isRead)
  );
}

function isLegacyAlert(v: unknown): v is LegacyAlert {
  return (
    isRecord(v) &&
    isString(v.id) &&
    isString(v.clusterId) &&
    isString(v.name) &&
    isString(v.topicName) &&
    isString(v.query) &&
    isBoolean(v.enabled)
  );
}

const LEGACY_CONTAINS = /^(?:(key|value)\s*)?contains\s+['"]([\s\S]+)['"]\s*$/;

/** The matching rule of older alert records. */
export function matchesLegacyAlert(message: KafkaMessage, query: string): boolean {
  if (typeof query !== "string") return false;
  const q = query.trim().toLowerCase();
  if (q === "") return false;
  const key = typeof message.key === "string" ? message.key.toLowerCase() : undefined;
  const value = typeof message.value === "string" ? message.value.toLowerCase() : "";
  const m = LEGACY_CONTAINS.exec(q);
  if (m) {
    const pattern = m[2];
    if (m[1] === "key") return key !== undefined && key.includes(pattern);
    if (m[1] === "value") return value.includes(pattern);
    return (key !== undefined && key.includes(pattern)) || value.includes(pattern);
  }
  return (key !== undefined && key.includes(q)) || value.includes(q);
}

function describeCondition(c: MessageFilter): string {
  if (!isRecord(c)) return "";
  const op = c.operator ?? "contains";
  const shown = (v: unknown) => (v === undefined || v === null ? "" : String(v));
  switch (c.type) {
    case "text":
      return `text ${op} "${shown(c.value)}"`;
    case "key":
      return `key ${op} "${shown(c.value)}"`;
    case "jsonPath":
      return shown(c.value);
    case "partition":
      return `partition = ${shown(c.partition)}`;
    case "isJson":
      return c.boolValue !== false ? "JSON only" : "Non-JSON only";
    case "header": {
      const head = `header[${shown(c.headerKey)}]`;
      return typeof c.headerValue === "string" && c.headerValue !== ""
        ? `${head} ${op} "${c.headerValue}"`
        : head;
    }
    default:
      return "";
  }
}

/** One line summarising an alert's conditions, for the alerts list. */
export function describeConditions(definition: AlertDefinition): string {
  if (Array.isArray(definition.conditions) && definition.conditions.length > 0) {
    return definition.conditions
      .map(describeCondition)
      .filter((p) => p !== "")
      .join(" AND ");
  }
  return definition.whereCondition ? "DSL condition" : "No conditions";
}

function definitionMatches(definition: AlertDefinition, message: KafkaMessage): boolean {
  const conditions = definition.conditions;
  if (Array.isArray(conditions) && conditions.length > 0) return matchesAllFilters(message, conditions);
  if (definition.whereCondition) return evaluateCondition(message, definition.whereCondition);
  return false;
}

// Time of the last notification allowed, per alert id, for the page's lifetime.
const lastNotified = new Map<string, number>();

/** Whether a desktop notification for this alert may be shown now (one per alert every 5 s). */
export function shouldNotify(alertId: string): boolean {
  const now = Date.now();
  const last = lastNotified.get(alertId);
  if (last !== undefined && now - last < notifyIntervalMs) return false;
  lastNotified.set(alertId, now);
  return true;
}

export interface AlertState {
  alerts: Map<string, LegacyAlert[]>;
  triggeredAlerts: Map<string, TriggeredAlert[]>;
  alertDefinitions: Map<string, AlertDefinition[]>;
  loadAlerts(clusterId: string): void;
  addTriggeredAlert(alert: TriggeredAlert): void;
  markAsRead(clusterId: string, triggeredId: string): void;
  syncAlertsFromFile(clusterId: string, fileId: string, text: string): void;
  addAlertDefinition(definition: AlertDefinition): void;
  updateAlertDefinition(clusterId: string, alertId: string, changes: Partial<AlertDefinition>): void;
  toggleAlertDefinition(clusterId: string, alertId: string): void;
  removeAlertDefinition(clusterId: string, alertId: string): void;
  /** Matches one flush of messages and records the matches; returns the records kept. */
  matchAlerts(
    messages: readonly ConsumedMessage[],
    alerts?: ReadonlyMap<string, readonly LegacyAlert[]>,
    alertDefinitions?: ReadonlyMap<string, readonly AlertDefinition[]>,
    triggeredAt?: string,
  ): TriggeredAlert[];
  shouldNotify(alertId: string): boolean;
}

type ListKind = "triggeredAlerts" | "alertDefinitions";

export const useAlertStore = create<AlertState>()((set, get) => {
  const keyOf = (kind: ListKind, clusterId: string) =>
    kind === "triggeredAlerts" ? triggeredAlertsKey(clusterId) : alertDefinitionsKey(clusterId);

  const read = (kind: ListKind, clusterId: string): unknown[] =>
    kind === "triggeredAlerts"
      ? readList(triggeredAlertsKey(clusterId), isTriggeredAlert)
      : readList(alertDefinitionsKey(clusterId), isAlertDefinition);

  const withList = (kind: ListKind, clusterId: string, list: unknown[]) => {
    const map = new Map(get()[kind] as Map<string, unknown[]>);
    map.set(clusterId, list);
    set({ [kind]: map });
  };

  /** The cluster's list of one kind, loaded from storage first when it is not in memory. */
  function listOf(kind: "triggeredAlerts", clusterId: string): TriggeredAlert[];
  function listOf(kind: "alertDefinitions", clusterId: string): AlertDefinition[];
  function listOf(kind: ListKind, clusterId: string): unknown[] {
    const current = get()[kind].get(clusterId);
    if (current) return current;
    const loaded = read(kind, clusterId);
    withList(kind, clusterId, loaded);
    return loaded;
  }

  /** Writes one list and, only when storage took it, puts it into the state. */
  function commit(kind: ListKind, clusterId: string, list: unknown[]): boolean {
    if (!writeList(keyOf(kind, clusterId), list)) return false;
    withList(kind, clusterId, list);
    // Recorded matches change no alert, and they come with every flush.
    if (kind === "alertDefinitions") announceListChange(clusterId, "alerts");
    return true;
  }

  const changeDefinition = (
    clusterId: string,
    alertId: string,
    change: (d: AlertDefinition) => AlertDefinition | null,
  ) => {
    const list = listOf("alertDefinitions", clusterId);
    const next: AlertDefinition[] = [];
    for (const d of list) {
      if (d.id !== alertId) next.push(d);
      else {
        const changed = change(d);
        if (changed) next.push(changed);
      }
    }
    commit("alertDefinitions", clusterId, next);
  };

  return {
    alerts: new Map(),
    triggeredAlerts: new Map(),
    alertDefinitions: new Map(),

    loadAlerts(clusterId) {
      const s = get();
      const alerts = new Map(s.alerts).set(clusterId, readList(legacyAlertsKey(clusterId), isLegacyAlert));
      const triggeredAlerts = new Map(s.triggeredAlerts).set(clusterId, readList(triggeredAlertsKey(clusterId), isTriggeredAlert));
      const alertDefinitions = new Map(s.alertDefinitions).set(
        clusterId,
        readList(alertDefinitionsKey(clusterId), isAlertDefinition),
      );
      set({ alerts, triggeredAlerts, alertDefinitions });
    },

    addTriggeredAlert(alert) {
      const list = listOf("triggeredAlerts", alert.clusterId);
      commit("triggeredAlerts", alert.clusterId, [alert, ...list].slice(0, maxTriggeredAlerts));
    },

    markAsRead(clusterId, triggeredId) {
      const list = listOf("triggeredAlerts", clusterId);
      commit(
        "triggeredAlerts",
        clusterId,
        list.map((t) => (t.id === triggeredId ? { ...t, isRead: true } : t)),
      );
    },

    syncAlertsFromFile(clusterId, fileId, text) {
      const { statements, errors } = parseDsl(text);
      if (errors.length > 0) {
        console.warn("DSL parse errors during alert sync:", errors);
        return;
      }
      const alertStatements = getAlertStatements(statements);
      const names = new Set(alertStatements.map((s) => s.alertName ?? "").filter((n) => n !== ""));
      const now = new Date().toISOString();
      const next = listOf("alertDefinitions", clusterId).filter(
        (d) => d.sourceQueryFileId !== fileId || names.has(d.name),
      );
      for (const s of alertStatements) {
        const name = s.alertName ?? "";
        if (name === "") continue;
        const index = next.findIndex((d) => d.sourceQueryFileId === fileId && d.name === name);
        const old = index >= 0 ? next[index] : undefined;
        const definition: AlertDefinition = {
          id: old ? old.id : `alert-${randomUuid()}`,
          clusterId: old ? old.clusterId : clusterId,
          name,
          topicName: s.topicName,
        } as AlertDefinition;
        if (s.whereCondition) definition.whereCondition = s.whereCondition;
        definition.sourceQueryFileId = fileId;
        definition.enabled = old ? old.enabled : true;
        definition.offset = s.offset;
        definition.createdAt = old ? old.createdAt : now;
        definition.updatedAt = now;
        if (index >= 0) next[index] = definition;
        else next.push(definition);
      }
      commit("alertDefinitions", clusterId, next);
    },

    addAlertDefinition(definition) {
      const list = listOf("alertDefinitions", definition.clusterId);
      commit("alertDefinitions", definition.clusterId, [...list, definition]);
    },

    updateAlertDefinition(clusterId, alertId, changes) {
      changeDefinition(clusterId, alertId, (d) => ({ ...d, ...changes, updatedAt: new Date().toISOString() }));
    },

    toggleAlertDefinition(clusterId, alertId) {
      changeDefinition(clusterId, alertId, (d) => ({ ...d, enabled: !d.enabled, updatedAt: new Date().toISOString() }));
    },

    removeAlertDefinition(clusterId, alertId) {
      changeDefinition(clusterId, alertId, () => null);
    },

    matchAlerts(messages, alerts = get().alerts, alertDefinitions = get().alertDefinitions, triggeredAt) {
      const at = triggeredAt ?? new Date().toISOString();

      // Watchers per topic, in the order in which they are to be tried.
      const legacyByTopic = new Map<string, { clusterId: string; alert: LegacyAlert }[]>();
      for (const [clusterId, list] of alerts) {
        for (const alert of list) {
          if (!alert.enabled) continue;
          const w = legacyByTopic.get(alert.topicName) ?? [];
          w.push({ clusterId, alert });
          legacyByTopic.set(alert.topicName, w);
        }
      }
      const definitionsByTopic = new Map<string, { clusterId: string; definition: AlertDefinition }[]>();
      for (const [clusterId, list] of alertDefinitions) {
        for (const definition of list) {
          if (!definition.enabled) continue;
          const w = definitionsByTopic.get(definition.topicName) ?? [];
          w.push({ clusterId, definition });
          definitionsByTopic.set(definition.topicName, w);
        }
      }
      if (legacyByTopic.size === 0 && definitionsByTopic.size === 0) return [];

      const recorded: TriggeredAlert[] = [];
      const record = (clusterId: string, alertId: string, alertName: string, message: KafkaMessage) => {
        recorded.push({
          id: randomUuid(),
          alertId,
          alertName,
          clusterId,
          topicName: message.topic,
          message,
          triggeredAt: at,
          isRead: false,
        });
      };
      for (const { message } of messages) {
        for (const { clusterId, alert } of legacyByTopic.get(message.topic) ?? []) {
          if (matchesLegacyAlert(message, alert.query)) record(clusterId, alert.id, alert.name, message);
        }
        for (const { clusterId, definition } of definitionsByTopic.get(message.topic) ?? []) {
          if (definitionMatches(definition, message)) record(clusterId, definition.id, definition.name, message);
        }
      }
      if (recorded.length === 0) return [];

      // One write per cluster for the whole flush, with the list that adding
      // the records one by one would leave: newest first, at most 100.
      const byCluster = new Map<string, TriggeredAlert[]>();
      for (const t of recorded) {
        const l = byCluster.get(t.clusterId) ?? [];
        l.push(t);
        byCluster.set(t.clusterId, l);
      }
      const failed = new Set<string>();
      for (const [clusterId, added] of byCluster) {
        const newest = added.slice(-maxTriggeredAlerts).reverse();
        const list = listOf("triggeredAlerts", clusterId);
        const next = newest.concat(list.slice(0, maxTriggeredAlerts - newest.length));
        if (!commit("triggeredAlerts", clusterId, next)) failed.add(clusterId);
      }
      return failed.size === 0 ? recorded : recorded.filter((t) => !failed.has(t.clusterId));
    },

    shouldNotify,
  };
});
