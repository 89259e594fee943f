// Per-cluster lists in the web view's local storage.

function storage(): Storage | undefined {
  try {
    return globalThis.localStorage ?? undefined;
  } catch {
    return undefined;
  }
}

/**
 * Reads a stored JSON list. A missing or unreadable entry is an empty list;
 * entries that `isValid` refuses (null, fields of the wrong kind) are skipped.
 */
export function readList<T>(key: string, isValid: (entry: unknown) => entry is T): T[] {
  let text: string | null | undefined;
  try {
    text = storage()?.getItem(key);
  } catch (e) {
    console.error(`Could not read "${key}" from local storage:`, e);
    return [];
  }
  if (typeof text !== "string") return [];
  let data: unknown;
  try {
    data = JSON.parse(text);
  } catch {
    return [];
  }
  if (!Array.isArray(data)) return [];
  const valid = data.filter(isValid);
  if (valid.length !== data.length) {
    console.warn(`Skipped ${data.length - valid.length} malformed record(s) in "${key}"`);
  }
  return valid;
}

/** Writes a whole list; false (with the reason on the console) when storage refuses it. */
export function writeList(key: string, list: readonly unknown[]): boolean {
  const s = storage();
  if (!s) {
    console.error(`Could not write "${key}": local storage is not available`);
    return false;
  }
  try {
    s.setItem(key, JSON.stringify(list));
    return true;
  } catch (e) {
    console.error(`Could not write "${key}" to local storage; the change was not applied:`, e);
    return false;
  }
}

export const isRecord = (v: unknown): v is Record<string, unknown> =>
  v !== null && typeof v === "object" && !Array.isArray(v);

export const isString = (v: unknown): v is string => typeof v === "string";

/** A random UUID (version 4); falls back to getRandomValues where randomUUID is not offered. */
export function randomUuid(): string {
  const c = globalThis.crypto;
  if (typeof c?.randomUUID === "function") return c.randomUUID();
  const b = new Uint8Array(16);
  c.getRandomValues(b);
  b[6] = (b[6] & 0x0f) | 0x40;
  b[8] = (b[8] & 0x3f) | 0x80;
  const h = Array.from(b, (x) => x.toString(16).padStart(2, "0")).join("");
  return `${h.slice(0, 8)}-${h.slice(8, 12)}-${h.slice(12, 16)}-${h.slice(16, 20)}-${h.slice(20)}`;
}
