// The filtered view of a browser tab, kept up to date incrementally: while the
// filter list is the same, only the messages new since the last result are
// tested and only the ones that fell off the buffer are removed.
import type { KafkaMessage } from "../bridge/types";
import type { MessageFilter } from "../query";
import { linkFront } from "./frontLinks";

export interface FilterCache {
  prevRaw: KafkaMessage[];
  prevFilters: MessageFilter[];
  result: KafkaMessage[];
}

export type Matcher = (message: KafkaMessage, enabled: MessageFilter[]) => boolean;

export interface FilteredView {
  result: KafkaMessage[];
  /** The cache to keep; undefined drops it. */
  cache: FilterCache | undefined;
}

function recompute(buffer: KafkaMessage[], filters: MessageFilter[], enabled: MessageFilter[], matches: Matcher): FilteredView {
  const result = buffer.filter((m) => matches(m, enabled));
  return { result, cache: { prevRaw: buffer, prevFilters: filters, result } };
}

export function filterView(
  cache: FilterCache | undefined,
  buffer: KafkaMessage[],
  filters: MessageFilter[],
  matches: Matcher,
): FilteredView {
  const enabled = filters.filter((f) => f.enabled);
  if (enabled.length === 0) return { result: buffer, cache: undefined };
  if (!cache || cache.prevFilters !== filters || buffer.length === 0) return recompute(buffer, filters, enabled, matches);
  if (cache.prevRaw === buffer) return { result: cache.result, cache };

  const prevRaw = cache.prevRaw;
  const anchorAt = prevRaw.length === 0 ? -1 : buffer.indexOf(prevRaw[0]);
  if (anchorAt < 0) return recompute(buffer, filters, enabled, matches);
  if (anchorAt === 0) return { result: cache.result, cache: { ...cache, prevRaw: buffer } };

  const fresh: KafkaMessage[] = [];
  for (let i = 0; i < anchorAt; i++) if (matches(buffer[i], enabled)) fresh.push(buffer[i]);

  // Fell-off messages are the tail of the old buffer, so the ones that passed
  // are the tail of the old result.
  let kept = cache.result;
  const dropped = prevRaw.length - (buffer.length - anchorAt);
  if (dropped > 0 && kept.length > 0) {
    const gone = new Set(prevRaw.slice(prevRaw.length - dropped));
    let end = kept.length;
    while (end > 0 && gone.has(kept[end - 1])) end--;
    if (end < kept.length) kept = kept.slice(0, end);
  }

  const result = fresh.length === 0 ? kept : fresh.concat(kept);
  linkFront(result, cache.result, fresh.length);
  return { result, cache: { prevRaw: buffer, prevFilters: filters, result } };
}
