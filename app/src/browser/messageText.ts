// Texts the browser and the details dialog show and copy for one message.
// JSON is re-laid out token by token, never re-read, so numbers stay exact.
import type { KafkaMessage } from "../bridge/types";
import { compactJsonText, prettyJsonText } from "../format/jsonText";

/** Approximate bytes one message holds in the page (two bytes per character). */
export function messageMemoryBytes(m: KafkaMessage): number {
  let chars = m.value.length + (m.key?.length ?? 0) + m.topic.length + m.timestamp.length;
  for (const h of m.headers) chars += h.key.length + h.value.length;
  return 2 * chars + 80;
}

/** The value shown in an expanded row: pretty JSON when the value is JSON, else the text. */
export function valueDisplay(m: KafkaMessage): { isJson: boolean; text: string } {
  if (m.valueFormat === "json") {
    const pretty = prettyJsonText(m.value);
    if (pretty !== null) return { isJson: true, text: pretty };
  }
  return { isJson: false, text: m.value };
}

/** A value or key pretty-printed when it is JSON, whatever its format says. */
export function prettyText(text: string): string {
  return prettyJsonText(text) ?? text;
}

/** The message as one JSON document: the value embedded as JSON when it is JSON. */
export function wholeMessageText(m: KafkaMessage): string {
  const parts = [
    `"topic":${JSON.stringify(m.topic)}`,
    `"partition":${m.partition}`,
    `"offset":${m.offset}`,
    `"timestamp":${JSON.stringify(m.timestamp)}`,
  ];
  if (m.key !== undefined) parts.push(`"key":${JSON.stringify(m.key)}`);
  const jsonValue = m.valueFormat === "json" ? compactJsonText(m.value) : null;
  parts.push(`"value":${jsonValue ?? JSON.stringify(m.value)}`);
  if (m.headers.length > 0) {
    // A later header wins over an earlier one with the same key.
    const headers = new Map<string, string>();
    for (const h of m.headers) headers.set(h.key, h.value);
    const fields = [...headers].map(([k, v]) => `${JSON.stringify(k)}:${JSON.stringify(v)}`);
    parts.push(`"headers":{${fields.join(",")}}`);
  }
  return prettyJsonText(`{${parts.join(",")}}`)!;
}

/** Bytes of a text in UTF-8. */
export function utf8Length(text: string): number {
  return new TextEncoder().encode(text).length;
}

const two = (n: number) => String(n).padStart(2, "0");

/** Local clock time with milliseconds, e.g. 14:03:07,045; the text itself when it is no date. */
export function formatTime(timestamp: string): string {
  const d = new Date(timestamp);
  if (Number.isNaN(d.getTime())) return timestamp;
  return `${two(d.getHours())}:${two(d.getMinutes())}:${two(d.getSeconds())},${String(d.getMilliseconds()).padStart(3, "0")}`;
}

export function formatSize(bytes: number): string {
  if (bytes < 1024) return `${bytes} B`;
  if (bytes < 1048576) return `${(bytes / 1024).toFixed(1)} KB`;
  return `${(bytes / 1048576).toFixed(1)} MB`;
}

/** The collapsed line shows at most 120 characters of the value. */
export function valuePreview(value: string): string {
  return value.length > 120 ? `${value.slice(0, 120)}...` : value;
}

export const rowKey = (tabId: string, m: KafkaMessage) => `${tabId}-${m.partition}-${m.offset}`;
