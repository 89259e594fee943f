// The first item index handed to the virtualised list. Rows put in front of
// the data lower it by the number of rows added, so the row under the reader
// stays where it is, also when as many rows fell off the end of a full buffer.
import type { KafkaMessage } from "../bridge/types";
import { frontGrowth } from "./frontLinks";

export const ANCHOR_BASE = 200000;

export interface Anchor {
  firstIndex: number;
  list: KafkaMessage[];
}

export const initialAnchor = (): Anchor => ({ firstIndex: ANCHOR_BASE, list: [] });

export function nextAnchor(prev: Anchor, list: KafkaMessage[]): Anchor {
  if (list === prev.list) return prev;
  if (list.length === 0) return { firstIndex: ANCHOR_BASE, list };
  if (prev.list.length === 0) return { firstIndex: prev.firstIndex, list };
  const growth = frontGrowth(prev.list, list);
  // A list that did not grow from the previous one (filters changed, cleared,
  // the whole buffer replaced) starts over; so does an index the list would
  // refuse, which takes more arrivals than any reader stays for.
  if (growth === null || prev.firstIndex - growth < 0) return { firstIndex: ANCHOR_BASE, list };
  return { firstIndex: prev.firstIndex - growth, list };
}
