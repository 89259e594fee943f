import { LONG_MAX_TEXT as LONG_MAX, type ConfigUnit } from "./formatConfigValue";

export type TopicConfigCategory = "retention" | "segment" | "compression" | "replication" | "compaction" | "advanced";

export interface TopicConfigInfo {
  description: string;
  type: "list" | "long" | "int" | "string" | "boolean" | "double";
  unit?: ConfigUnit;
  default: string;
  validValues?: string;
  category: TopicConfigCategory;
}

/** Well-known topic settings, in catalogue order. */
export const topicConfigCatalog: Record<string, TopicConfigInfo> = {
  "cleanup.policy": {
    category: "retention", type: "list", default: "delete", validValues: "compact, delete",
    description: 'Retention strategy: "delete" removes old segments by time/size, "compact" keeps latest value per key. Both can be combined.',
  },
  "retention.ms": {
    category: "retention", type: "long", unit: "ms", default: "604800000", validValues: "-1, or positive value",
    description: "Maximum time to retain messages before deletion. -1 = unlimited retention.",
  },
  "retention.bytes": {
    category: "retention", type: "long", unit: "bytes", default: "-1",
    description: "Maximum partition size before discarding old segments. -1 = no size limit. Operates independently of retention.ms.",
  },
  "delete.retention.ms": {
    category: "retention", type: "long", unit: "ms", default: "86400000", validValues: "0 or positive value",
    description: "Time to retain tombstone markers for log-compacted topics. Consumers must read within this window to see deletions.",
  },
  "segment.bytes": {
    category: "segment", type: "int", unit: "bytes", default: "1073741824", validValues: "14 or greater",
    description: "Maximum segment file size. Retention and cleaning operate per segment, so larger segments mean fewer files but less granular retention.",
  },
  "segment.ms": {
    category: "segment", type: "long", unit: "ms", default: "604800000", validValues: "1 or greater",
    description: "Time after which Kafka rolls a new segment even if not full. Segments roll when either size (segment.bytes) or time (segment.ms) is reached.",
  },
  "segment.jitter.ms": {
    category: "segment", type: "long", unit: "ms", default: "0", validValues: "0 or greater",
    description: "Maximum random jitter subtracted from segment roll timing to prevent thundering herd of simultaneous segment rolls.",
  },
  "segment.index.bytes": {
    category: "segment", type: "int", unit: "bytes", default: "10485760", validValues: "0 or greater",
    description: "Size of the offset-to-position index file. Larger indexes allow faster lookups but use more memory.",
  },
  "index.interval.bytes": {
    category: "segment", type: "int", unit: "bytes", default: "4096", validValues: "0 or greater",
    description: "Interval between offset index entries. Smaller values give finer granularity lookups but larger index files.",
  },
  "compression.type": {
    category: "compression", type: "string", default: "producer", validValues: "uncompressed, zstd, lz4, snappy, gzip, producer",
    description: 'Final compression codec for the topic. "producer" retains the original codec set by the producer.',
  },
  "max.message.bytes": {
    category: "compression", type: "int", unit: "bytes", default: "1048588", validValues: "0 or greater",
    description: "Largest record batch size allowed after compression. Must be smaller than the broker's message.max.bytes.",
  },
  "message.timestamp.type": {
    category: "compression", type: "string", default: "CreateTime", validValues: "CreateTime, LogAppendTime",
    description: "Whether message timestamp is producer creation time or broker log append time.",
  },
  "message.timestamp.difference.max.ms": {
    category: "compression", type: "long", unit: "ms", default: LONG_MAX, validValues: "0 or greater",
    description: "Maximum allowed difference between message timestamp and broker receive time. Messages exceeding this are rejected.",
  },
  "min.insync.replicas": {
    category: "replication", type: "int", default: "1", validValues: "1 or greater (must be <= replication factor)",
    description: "Minimum number of in-sync replicas that must acknowledge a write when producer sets acks=all. Provides durability guarantee.",
  },
  "unclean.leader.election.enable": {
    category: "replication", type: "boolean", default: "false", validValues: "true, false",
    description: "Allow out-of-ISR replicas to be elected as leader. Enabling risks message loss but improves availability.",
  },
  "flush.messages": {
    category: "replication", type: "long", default: LONG_MAX, validValues: "0 or greater",
    description: "Number of messages between forced fsync to disk. Generally not recommended — rely on OS flush and replication instead.",
  },
  "flush.ms": {
    category: "replication", type: "long", unit: "ms", default: LONG_MAX, validValues: "0 or greater",
    description: "Time interval between forced fsync to disk. Generally not recommended — rely on replication for durability.",
  },
  "min.cleanable.dirty.ratio": {
    category: "compaction", type: "double", default: "0.5", validValues: "0.0 to 1.0",
    description: "Threshold for compaction. Compactor runs when the dirty (uncompacted) ratio exceeds this value. Lower = more frequent compaction.",
  },
  "min.compaction.lag.ms": {
    category: "compaction", type: "long", unit: "ms", default: "0", validValues: "0 or greater",
    description: "Minimum time a message remains uncompacted. 0 = messages eligible for compaction immediately.",
  },
  "max.compaction.lag.ms": {
    category: "compaction", type: "long", unit: "ms", default: LONG_MAX, validValues: "1 or greater",
    description: "Maximum time a message can remain ineligible for compaction. Ensures compaction eventually happens.",
  },
  "file.delete.delay.ms": {
    category: "advanced", type: "long", unit: "ms", default: "60000", validValues: "0 or greater",
    description: "Time to wait before deleting a file from the filesystem after marking it for deletion.",
  },
  preallocate: {
    category: "advanced", type: "boolean", default: "false", validValues: "true, false",
    description: "Preallocate disk space for new log segments on creation. May improve performance on some filesystems.",
  },
};

/** The editor's groups in display order; settings the catalogue lacks go to "Other", last. */
export const topicConfigCategories: { id: TopicConfigCategory; label: string }[] = [
  { id: "retention", label: "Retention & Cleanup" },
  { id: "segment", label: "Segments" },
  { id: "compression", label: "Compression & Messages" },
  { id: "replication", label: "Replication & Durability" },
  { id: "compaction", label: "Compaction" },
  { id: "advanced", label: "Advanced" },
];

/** The catalogue entry of a setting; own keys only, so "constructor" is unknown. */
export function topicConfigInfo(name: string): TopicConfigInfo | undefined {
  return Object.hasOwn(topicConfigCatalog, name) ? topicConfigCatalog[name] : undefined;
}
