// The alert builder's rules: how a new condition starts, when the form may be
// saved, and the definition a saved form becomes.
import { type ConditionDefaults, jsonPathProblem, newCondition } from "../conditions";
import { newConditionId } from "../query/filters";
import { randomUuid } from "../query/storage";
import type { AlertCondition, AlertDefinition, FilterType } from "../query/types";

export type StartFrom = "earliest" | "latest";

/** Unlike a browser filter, a new header condition starts with "contains". */
export const alertConditionDefaults: ConditionDefaults = {
  text: { operator: "contains" },
  key: { operator: "contains" },
  header: { operator: "contains" },
  isJson: { boolValue: true },
};

export function newAlertCondition(kind: FilterType): AlertCondition {
  return newCondition(kind, newConditionId(), alertConditionDefaults);
}

const filled = (text: unknown) => typeof text === "string" && text.trim() !== "";

/**
 * Whether a condition tests something. An incomplete one would either pass
 * every message (empty text, a JSON path that is no condition) or none (no
 * partition), so an alert holding one would fire on everything or never.
 */
export function isConditionComplete(c: AlertCondition): boolean {
  switch (c.type) {
    case "text":
    case "key":
      return filled(c.value);
    case "jsonPath":
      return filled(c.value) && jsonPathProblem(c) === null;
    case "partition":
      return typeof c.partition === "number" && Number.isInteger(c.partition) && c.partition >= 0;
    case "isJson":
      return true;
    case "header":
      return filled(c.headerKey);
    default:
      return false;
  }
}

export interface AlertForm {
  name: string;
  topic: string | null;
  startFrom: StartFrom;
  conditions: AlertCondition[];
}

export function initialForm(editing: AlertDefinition | null | undefined): AlertForm {
  return {
    name: editing?.name ?? "",
    topic: editing?.topicName ?? null,
    startFrom: editing?.offset === "earliest" ? "earliest" : "latest",
    conditions: editing?.conditions ? editing.conditions.map((c) => ({ ...c })) : [],
  };
}

/** A name, a topic and at least one condition, every one of them complete. */
export function canSave(form: AlertForm): boolean {
  return (
    form.name.trim() !== "" && form.topic !== null && form.conditions.length > 0 && form.conditions.every(isConditionComplete)
  );
}

export function newAlertDefinition(
  clusterId: string,
  name: string,
  topicName: string,
  conditions: AlertCondition[],
  startFrom: StartFrom,
  now = new Date().toISOString(),
): AlertDefinition {
  return {
    id: `alert-${randomUuid()}`,
    clusterId,
    name,
    topicName,
    conditions,
    enabled: true,
    offset: startFrom,
    createdAt: now,
    updatedAt: now,
  };
}
