import type { OrvaneErrorObject } from "./types";

/** True for a command body's failure object: an object with both `code` and `message`. */
export function isErrorObject(value: unknown): value is OrvaneErrorObject {
  return typeof value === "object" && value !== null && "code" in value && "message" in value;
}

/** The text to show or log for a rejected bridge call; never throws. */
export function rejectionText(value: unknown): string {
  if (isErrorObject(value)) return plainText(value.message);
  if (value instanceof Error) return value.message;
  if (typeof value === "string") return value;
  return plainText(value);
}

function plainText(value: unknown): string {
  try {
    return String(value);
  } catch {
    return Object.prototype.toString.call(value);
  }
}
