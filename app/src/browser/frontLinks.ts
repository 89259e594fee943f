// Which rows a new list put in front of an older one. Each list the browser
// derives remembers the list it grew from and how many rows it added in front,
// so the view can keep the reader's row in place by the rows actually added,
// also when as many old rows fell off the end (a full buffer keeps its length).
import type { KafkaMessage } from "../bridge/types";

interface FrontLink {
  from: KafkaMessage[];
  added: number;
}

const links = new WeakMap<KafkaMessage[], FrontLink>();

export function linkFront(list: KafkaMessage[], from: KafkaMessage[], added: number) {
  if (list !== from) links.set(list, { from, added });
}

// A view skips at most a few derived lists between two renders.
const MAX_STEPS = 64;

/** Rows put in front of `from` to make `to`; null when `to` does not grow from it. */
export function frontGrowth(from: KafkaMessage[], to: KafkaMessage[]): number | null {
  let total = 0;
  let list = to;
  for (let step = 0; step <= MAX_STEPS; step++) {
    if (list === from) return total;
    const link = links.get(list);
    if (!link) return null;
    total += link.added;
    list = link.from;
  }
  return null;
}
