import type { PublishMessageRequest } from "../bridge/types";
import { prettyJsonText } from "../format/jsonText";

export interface HeaderRow {
  key: string;
  value: string;
}

export interface PublishForm {
  key: string;
  value: string;
  headers: HeaderRow[];
  partition: string;
}

export const emptyPublishForm: PublishForm = { key: "", value: "", headers: [], partition: "" };

/** The request for the form. Header values go as typed: the backend stores their UTF-8 bytes. */
export function buildPublishRequest(topicName: string, form: PublishForm): PublishMessageRequest {
  const request: PublishMessageRequest = {
    topicName,
    value: form.value,
    headers: form.headers.filter((h) => h.key !== "").map((h) => ({ key: h.key, value: h.value })),
  };
  if (form.key !== "") request.key = form.key;
  const partition = form.partition.trim();
  if (partition !== "") {
    // A box that is not a whole number must not fall back to "any partition".
    if (!/^-?\d+$/.test(partition)) throw new Error(`Invalid partition: ${form.partition}`);
    request.partition = Number.parseInt(partition, 10);
  }
  return request;
}

/** Format JSON: the value laid out with 2 spaces, number tokens untouched; null when not JSON. */
export function formatJsonValue(value: string): string | null {
  return prettyJsonText(value, 2);
}

/** The activity-log details of a publish: the key and the value cut at 50 characters. */
export function publishLogDetails(form: PublishForm): string {
  const value = form.value.length > 50 ? `${form.value.slice(0, 50)}...` : form.value;
  return `Key: ${form.key === "" ? "(none)" : form.key}\nValue: ${value}`;
}
