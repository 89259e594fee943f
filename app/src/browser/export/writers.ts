// The three export file formats. Each writer returns the whole file text; the
// row functions let the export build a large file in slices.
import type { KafkaMessage } from "../../bridge/types";
import { compactJsonText, isValidJson } from "../../format/jsonText";

export type ExportFormat = "jsonl" | "sql" | "csv";

export const exportFormats: readonly { format: ExportFormat; extension: string; filterName: string }[] = [
  { format: "jsonl", extension: "jsonl", filterName: "JSON Lines" },
  { format: "sql", extension: "sql", filterName: "SQL" },
  { format: "csv", extension: "csv", filterName: "CSV" },
];

/**
 * The compact JSON text of a message's headers as an object in header order, a
 * later header replacing the value of an earlier one of the same key. Written by
 * hand: a JS object would drop "__proto__" and move number-like keys first.
 * Null when there are no headers.
 */
export function headerObjectText(message: KafkaMessage, text: (s: string) => string = (s) => s): string | null {
  const headers = Array.isArray(message.headers) ? message.headers : [];
  if (headers.length === 0) return null;
  const byKey = new Map<string, string>();
  for (const h of headers) byKey.set(String(h.key), typeof h.value === "string" ? h.value : String(h.value ?? ""));
  const members: string[] = [];
  for (const [k, v] of byKey) members.push(`${JSON.stringify(text(k))}:${JSON.stringify(text(v))}`);
  return `{${members.join(",")}}`;
}

const hasKey = (m: KafkaMessage): m is KafkaMessage & { key: string } => typeof m.key === "string";

// ---- JSON Lines ----

export function jsonLinesRow(m: KafkaMessage): string {
  let line = `{"timestamp":${JSON.stringify(m.timestamp)},"partition":${m.partition},"offset":${m.offset}`;
  if (hasKey(m)) line += `,"key":${JSON.stringify(m.key)}`;
  // Compacted token by token: re-reading would change 64-bit ids and "1.50".
  const json = m.valueFormat === "json" ? compactJsonText(m.value) : null;
  line += `,"value":${json ?? JSON.stringify(m.value)}`;
  const headers = headerObjectText(m);
  if (headers !== null) line += `,"headers":${headers}`;
  return line + "}";
}

export function toJsonLines(messages: readonly KafkaMessage[]): string {
  return joinLines(messages.map(jsonLinesRow));
}

// ---- SQL for PostgreSQL ----

// TEXT and JSONB cannot hold U+0000; one such character would fail the whole load.
const NUL = /\u0000/g;
const withoutNul = (s: string) => (s.indexOf("\u0000") < 0 ? s : s.replace(NUL, "\ufffd"));
// In JSON text the character can only appear as the escape \u0000; escapes are
// matched in pairs so an escaped backslash before "u0000" is left alone.
const jsonWithoutNul = (s: string) =>
  s.indexOf("\\u0000") < 0 ? s : s.replace(/\\(u0000|[\s\S])/g, (all, c: string) => (c === "u0000" ? "\\ufffd" : all));

/** The text as a PostgreSQL string constant, dollar-quoted when it holds a single quote. */
export function sqlLiteral(text: string): string {
  if (text.indexOf("'") < 0) return `'${text}'`;
  // The quote ends at the first tag after the opening one, so the tag must not
  // occur in the text followed by the tag anywhere but at its very end.
  let tag = "$q$";
  for (let n = 0; (text + tag).indexOf(tag) !== text.length; n++) tag = `$q${n}$`;
  return tag + text + tag;
}

export const sqlTableName = (topicName: string) => `"${topicName.replace(/"/g, '""')}"`;

function sqlValue(m: KafkaMessage): string {
  if (m.isTombstone) return "NULL";
  // A value cut short by the backend, or marked JSON but not parsing, goes in as a JSON string.
  const json = m.valueFormat === "json" && !m.valueTruncated && isValidJson(m.value);
  return `${sqlLiteral(json ? jsonWithoutNul(m.value) : JSON.stringify(withoutNul(m.value)))}::jsonb`;
}

export function sqlHead(topicName: string, count: number, now: Date = new Date()): string[] {
  const columns: [string, string][] = [
    ["timestamp", "TIMESTAMPTZ"],
    ["partition", "INT"],
    ["offset", "BIGINT"],
    ["key", "TEXT"],
    ["value", "JSONB"],
    ["headers", "JSONB"],
  ];
  return [
    `-- Exported ${count} messages from topic "${topicName}"`,
    `-- Generated ${now.toISOString()}`,
    "",
    `CREATE TABLE IF NOT EXISTS ${sqlTableName(topicName)} (`,
    ...columns.map(([name, type], i) => `    ${`"${name}"`.padEnd(12)}${type}${i < columns.length - 1 ? "," : ""}`),
    ");",
    "",
  ];
}

export function sqlInsertRow(m: KafkaMessage, table: string): string {
  const key = hasKey(m) && m.key !== "" ? sqlLiteral(withoutNul(m.key)) : "NULL";
  const headers = headerObjectText(m, withoutNul);
  const values = [
    `${sqlLiteral(m.timestamp)}::timestamptz`,
    String(m.partition),
    String(m.offset),
    key,
    sqlValue(m),
    headers === null ? "'[]'::jsonb" : `${sqlLiteral(headers)}::jsonb`,
  ];
  return `INSERT INTO ${table} ("timestamp", "partition", "offset", "key", "value", "headers") VALUES (${values.join(", ")});`;
}

export function toSqlInserts(messages: readonly KafkaMessage[], topicName: string, now: Date = new Date()): string {
  const table = sqlTableName(topicName);
  return joinLines([...sqlHead(topicName, messages.length, now), ...messages.map((m) => sqlInsertRow(m, table))]);
}

// ---- CSV ----

export const csvHead = "timestamp,partition,offset,key,value,headers";

/** The text as one CSV field: quoted when it holds a comma, a quote, a line feed or a carriage return. */
export function csvField(text: string): string {
  if (!CSV_SPECIAL.test(text)) return text;
  // Split and join doubles the quotes of a JSON value in about two thirds of
  // the time a global replace takes.
  return `"${text.indexOf('"') < 0 ? text : text.split('"').join('""')}"`;
}
const CSV_SPECIAL = /[,"\n\r]/;

export function csvRow(m: KafkaMessage): string {
  return [
    csvField(m.timestamp),
    String(m.partition),
    String(m.offset),
    csvField(hasKey(m) ? m.key : ""),
    csvField(m.value),
    csvField(headerObjectText(m) ?? ""),
  ].join(",");
}

export function toCsv(messages: readonly KafkaMessage[]): string {
  return joinLines([csvHead, ...messages.map(csvRow)]);
}

/** Lines joined by line feeds, with one line feed after the last. */
export function joinLines(lines: readonly string[]): string {
  return lines.length === 0 ? "" : lines.join("\n") + "\n";
}
