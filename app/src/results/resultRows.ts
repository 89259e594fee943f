import type { KafkaMessage } from "../bridge/types";
import { prettyJsonText } from "../format/jsonText";
import { cut } from "../format/cut";
import { germanDateTimeSeconds } from "../format/relativeTime";


/** A message time as 16.12.2026, 14:03:05; a time that does not read as one unchanged. */
export function messageTime(timestamp: string): string {
  const d = new Date(timestamp);
  return Number.isNaN(d.getTime()) ? timestamp : germanDateTimeSeconds(d);
}

export function rowKey(consumerId: string, m: KafkaMessage): string {
  return `${consumerId}-${m.partition}-${m.offset}`;
}

/** The head line of the results view. */
export function countText(held: number, total: number): string {
  return total > held ? `${held} messages (${total} total)` : `${held} messages`;
}

export interface ResultRow {
  time: string;
  key: string | null;
  keyTip: string | null;
  isJson: boolean;
  value: string;
  /** The value for the opened row: pretty JSON, number tokens kept as sent. */
  detail: string;
}

export function resultRow(m: KafkaMessage): ResultRow {
  const pretty = prettyJsonText(m.value);
  const hasKey = typeof m.key === "string" && m.key !== "";
  return {
    time: messageTime(m.timestamp),
    key: hasKey ? cut(m.key as string, 30) : null,
    keyTip: hasKey ? (m.key as string) : null,
    isJson: pretty !== null,
    value: cut(m.value, 100),
    detail: pretty ?? m.value,
  };
}
