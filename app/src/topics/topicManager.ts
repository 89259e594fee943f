import type { Topic } from "../bridge/types";

/** Topics the table shows: internal ones only when asked, names containing the search in any case. */
export function shownTopics(topics: readonly Topic[], search: string, showInternal: boolean): Topic[] {
  const needle = search.toLowerCase();
  return topics.filter((t) => (showInternal || !t.isInternal) && t.name.toLowerCase().includes(needle));
}

function countOr(text: string, fallback: number): number {
  const n = Number.parseInt(text, 10);
  return Number.isNaN(n) || n === 0 ? fallback : n;
}

/** The numbers a create sends; the boxes' bounds only guide, other values go unchanged. */
export function createTopicNumbers(partitionsText: string, replicationText: string) {
  return { partitions: countOr(partitionsText, 3), replication: countOr(replicationText, 1) };
}

export function topicCountText(n: number): string {
  return `${n} topic${n === 1 ? "" : "s"}`;
}
