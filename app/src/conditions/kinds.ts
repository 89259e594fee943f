// What the filter dialog and the alert builder show for each kind of condition
// and each text operator, and how a new condition of a kind starts out.
import type { LucideIcon } from "lucide-react";
import { Braces, FileBraces, Hash, Key, Search, Tag } from "lucide-react";
import { parseJsonPathFilter } from "../query/filters";
import type { FilterType, MessageFilter, TextMatchOperator } from "../query/types";

export interface ConditionKind {
  kind: FilterType;
  label: string;
  description: string;
  icon: LucideIcon;
}

export const conditionKinds: readonly ConditionKind[] = [
  { kind: "text", label: "Text", description: "Search in key + value", icon: Search },
  { kind: "key", label: "Key", description: "Match message key", icon: Key },
  { kind: "jsonPath", label: "JSON Path", description: "Query JSON value fields", icon: Braces },
  { kind: "partition", label: "Partition", description: "Filter by partition number", icon: Hash },
  { kind: "isJson", label: "JSON Only", description: "Show only JSON / non-JSON messages", icon: FileBraces },
  { kind: "header", label: "Header", description: "Match Kafka header key/value", icon: Tag },
];

export function conditionKind(kind: FilterType): ConditionKind | undefined {
  return conditionKinds.find((k) => k.kind === kind);
}

export const textOperators: readonly { operator: TextMatchOperator; label: string }[] = [
  { operator: "contains", label: "contains" },
  { operator: "equals", label: "equals" },
  { operator: "startsWith", label: "starts with" },
  { operator: "endsWith", label: "ends with" },
  { operator: "regex", label: "regex" },
];

/** The operator an editor shows: "contains" when absent or unknown. */
export function shownOperator(operator: unknown): TextMatchOperator {
  return textOperators.some((o) => o.operator === operator) ? (operator as TextMatchOperator) : "contains";
}

export const operatorLabel = (operator: unknown): string => textOperators.find((o) => o.operator === shownOperator(operator))!.label;

/** Fields a caller sets on a new condition of a kind, beyond id, type, label and enabled. */
export type ConditionDefaults = Partial<Record<FilterType, Partial<MessageFilter>>>;

/** Defaults of a new browser filter: a header filter gets no operator. */
export const filterDefaults: ConditionDefaults = {
  text: { operator: "contains" },
  key: { operator: "contains" },
  jsonPath: { operator: "equals" },
  isJson: { boolValue: true },
};

export function newCondition(kind: FilterType, id: string, defaults: ConditionDefaults): MessageFilter {
  return { id, type: kind, label: conditionKind(kind)?.label ?? kind, enabled: true, ...defaults[kind] };
}

/**
 * Why a JSON path condition cannot be evaluated, or null when it can (or is
 * empty). Such a condition lets every message pass, which the user must see.
 */
export function jsonPathProblem(condition: MessageFilter): string | null {
  if (condition.type !== "jsonPath" || typeof condition.value !== "string" || condition.value.trim() === "") return null;
  if (parseJsonPathFilter(condition) !== undefined) return null;
  return "Not a condition: every message passes. Paths take letters, digits, _ . [ ]";
}
