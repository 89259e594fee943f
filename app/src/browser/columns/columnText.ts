import { isKnownBuiltin, type BuiltinColumnId, type ColumnEntry } from "../columnLayout";

const builtinTexts: Record<BuiltinColumnId, { label: string; description: string }> = {
  timestamp: { label: "Time", description: "Message timestamp (CREATE_TIME or LOG_APPEND_TIME)" },
  offset: { label: "Offset", description: "Partition offset of the message" },
  partition: { label: "Partition", description: "Kafka partition number" },
  key: { label: "Key", description: "Message key (used for partitioning and compaction)" },
  value: { label: "Value", description: "Message value / payload preview" },
  badges: { label: "Badges", description: "Status badges (JSON, TRUNCATED, TOMBSTONE, Headers)" },
};

export const virtualTypeLabel = (type: "jsonPath" | "header") => (type === "jsonPath" ? "JSON Path" : "Header");

/** The label and description the column dialog shows for an entry. */
export function columnEntryText(entry: ColumnEntry): { label: string; description: string } {
  if (entry.kind === "virtual") {
    return { label: entry.column.label, description: `${virtualTypeLabel(entry.column.type)}: ${entry.column.expression}` };
  }
  // A built-in of another version is shown by its id.
  return isKnownBuiltin(entry.columnId) ? builtinTexts[entry.columnId] : { label: entry.columnId, description: "" };
}
