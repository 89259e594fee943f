import type { KafkaMessage } from "../bridge/types";

/** A small consumed message for tests. */
export function msg(offset: number, topic = "orders", value = `v${offset}`): KafkaMessage {
  return {
    topic,
    partition: 0,
    offset,
    timestamp: "2025-01-01T00:00:00.000Z",
    timestampType: "CREATE_TIME",
    keyFormat: "text",
    value,
    valueFormat: "text",
    headers: [],
  };
}
