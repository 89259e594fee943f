import type { ConfigEntry } from "../bridge/types";
import type { ConfigUnit } from "../config/formatConfigValue";

export type BrokerConfigCategory = "protocol" | "network" | "log" | "replication" | "security" | "zookeeper";
export type BrokerConfigGroupKey = BrokerConfigCategory | "other";

export interface BrokerConfigInfo {
  description: string;
  unit?: ConfigUnit;
  category: BrokerConfigCategory;
}

const entry = (category: BrokerConfigCategory, description: string, unit?: ConfigUnit): BrokerConfigInfo =>
  unit ? { category, description, unit } : { category, description };

/** Well-known broker settings: their tooltip, the unit that humanises their value and their group. */
export const brokerConfigCatalog: Readonly<Record<string, BrokerConfigInfo>> = {
  "inter.broker.protocol.version": entry(
    "protocol",
    "Protocol version used for inter-broker communication. Controls which features are available cluster-wide.",
  ),
  "log.message.format.version": entry(
    "protocol",
    "Message format version the broker will use to append messages to the log. Affects on-disk format.",
  ),
  "broker.id": entry("protocol", "Unique numeric ID for this broker in the cluster."),
  listeners: entry("network", "Comma-separated list of URIs the broker listens on. Format: protocol://host:port"),
  "advertised.listeners": entry("network", "Listeners published to clients via metadata. Used when broker is behind a proxy/NAT."),
  "num.network.threads": entry("network", "Number of threads handling network requests (receiving and sending)."),
  "num.io.threads": entry("network", "Number of threads handling disk I/O operations."),
  "socket.send.buffer.bytes": entry("network", "SO_SNDBUF size for socket connections. -1 uses OS default.", "bytes"),
  "socket.receive.buffer.bytes": entry("network", "SO_RCVBUF size for socket connections. -1 uses OS default.", "bytes"),
  "socket.request.max.bytes": entry(
    "network",
    "Maximum size of a request the broker will accept. Prevents OOM from huge requests.",
    "bytes",
  ),
  "max.connections.per.ip": entry("network", "Maximum number of connections from a single IP address. 0 = unlimited."),
  "log.dirs": entry("log", "Comma-separated list of directories where log data is stored."),
  "log.retention.hours": entry(
    "log",
    "Default hours to retain log segments before deletion. Topic-level retention.ms overrides this.",
  ),
  "log.retention.bytes": entry(
    "log",
    "Default maximum partition size before old segments are deleted. -1 = no size limit.",
    "bytes",
  ),
  "log.segment.bytes": entry("log", "Default maximum size of a single log segment file.", "bytes"),
  "log.segment.delete.delay.ms": entry("log", "Delay before a log segment marked for deletion is actually removed from disk.", "ms"),
  "log.cleanup.policy": entry("log", "Default cleanup policy for log segments: delete, compact, or both."),
  "log.cleaner.enable": entry("log", "Enable the log cleaner process for compacted topics."),
  "num.partitions": entry("log", "Default number of partitions for auto-created topics."),
  "auto.create.topics.enable": entry(
    "log",
    "Allow automatic topic creation when a producer/consumer references a non-existent topic.",
  ),
  "message.max.bytes": entry("log", "Maximum record batch size the broker will accept. Larger messages are rejected.", "bytes"),
  "default.replication.factor": entry("replication", "Default replication factor for auto-created topics."),
  "min.insync.replicas": entry("replication", "Default minimum ISR count for acks=all writes. Topic-level config overrides this."),
  "unclean.leader.election.enable": entry(
    "replication",
    "Allow out-of-sync replicas to become leader. Improves availability but risks data loss.",
  ),
  "num.replica.fetchers": entry("replication", "Number of threads replicating data from leader partitions."),
  "replica.fetch.max.bytes": entry(
    "replication",
    "Maximum bytes per partition a follower will fetch in a single request.",
    "bytes",
  ),
  "replica.lag.time.max.ms": entry("replication", "Maximum time a follower can be behind before being removed from ISR.", "ms"),
  "security.inter.broker.protocol": entry(
    "security",
    "Security protocol for inter-broker communication (PLAINTEXT, SSL, SASL_PLAINTEXT, SASL_SSL).",
  ),
  "ssl.keystore.location": entry("security", "Path to the SSL keystore file."),
  "ssl.truststore.location": entry("security", "Path to the SSL truststore file."),
  "sasl.enabled.mechanisms": entry("security", "List of enabled SASL mechanisms (e.g., PLAIN, SCRAM-SHA-256, GSSAPI)."),
  "authorizer.class.name": entry("security", "Authorizer class for ACL-based access control. Empty = no authorization."),
  "super.users": entry("security", "List of users that bypass all ACL checks (format: User:name)."),
  "zookeeper.connect": entry("zookeeper", "ZooKeeper connection string. Not used in KRaft mode."),
  "zookeeper.session.timeout.ms": entry(
    "zookeeper",
    "ZooKeeper session timeout. Broker is considered dead if no heartbeat within this time.",
    "ms",
  ),
};

/** The groups in display order; settings the catalogue does not know go to "other", last. */
export const brokerConfigCategories: readonly { key: BrokerConfigCategory; label: string }[] = [
  { key: "protocol", label: "Protocol & Version" },
  { key: "network", label: "Network & Threads" },
  { key: "log", label: "Log & Storage" },
  { key: "replication", label: "Replication & Durability" },
  { key: "security", label: "Security" },
  { key: "zookeeper", label: "ZooKeeper / KRaft" },
];

export interface BrokerConfigGroup {
  key: BrokerConfigGroupKey;
  label: string;
  entries: ConfigEntry[];
}

export function catalogInfo(name: string): BrokerConfigInfo | undefined {
  return Object.hasOwn(brokerConfigCatalog, name) ? brokerConfigCatalog[name] : undefined;
}

/** The settings that pass the custom-only flag and the search (name or value, any letter case). */
export function filterBrokerConfigs(entries: readonly ConfigEntry[], search: string, customOnly: boolean): ConfigEntry[] {
  const needle = search.toLowerCase();
  return entries.filter(
    (e) =>
      !(customOnly && e.isDefault) &&
      (needle === "" || e.name.toLowerCase().includes(needle) || e.value.toLowerCase().includes(needle)),
  );
}

/** Groups in display order, each only when it holds a setting; settings keep the answer's order. */
export function groupBrokerConfigs(entries: readonly ConfigEntry[]): BrokerConfigGroup[] {
  const groups: BrokerConfigGroup[] = [...brokerConfigCategories, { key: "other" as const, label: "Other" }].map((c) => ({
    ...c,
    entries: [],
  }));
  const byKey = new Map(groups.map((g) => [g.key, g]));
  for (const e of entries) byKey.get(catalogInfo(e.name)?.category ?? "other")!.entries.push(e);
  return groups.filter((g) => g.entries.length > 0);
}

export const customCount = (entries: readonly ConfigEntry[]) => entries.filter((e) => !e.isDefault).length;
