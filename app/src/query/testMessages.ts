import type { KafkaMessage } from "./types";

/** A message record as the backend would send it; the value's format is derived like the backend does. */
export function makeMessage(fields: Partial<KafkaMessage> = {}): KafkaMessage {
  const value = fields.value ?? "";
  let valueFormat: KafkaMessage["valueFormat"] = "text";
  const t = value.trim();
  if (t.startsWith("{") || t.startsWith("[")) {
    try {
      JSON.parse(value);
      valueFormat = "json";
    } catch {
      valueFormat = "text";
    }
  }
  return {
    topic: "orders",
    partition: 0,
    offset: 0,
    timestamp: "2024-05-01T12:30:05.120+00:00",
    timestampType: "CREATE_TIME",
    keyFormat: "text",
    value,
    valueFormat,
    headers: [],
    ...fields,
  };
}
