// Records exchanged with the backend, as they travel over the bridge.

export type AuthMethod = "NONE" | "SASL_PLAIN" | "SASL_SCRAM_256" | "SASL_SCRAM_512" | "SSL";

export type AuthConfig =
  | { type: "None" }
  | { type: "Sasl"; username: string }
  | { type: "Ssl"; caPath?: string; certPath?: string; keyPath?: string };

export interface KafkaCluster {
  id: string;
  name: string;
  bootstrapServers: string[];
  authMethod: AuthMethod;
  authConfig: AuthConfig;
  useTls: boolean;
  color?: string;
  group?: string;
  readOnly: boolean;
  createdAt: string;
  updatedAt: string;
}

export type MessageFormat = "json" | "text" | "binary";
export type TimestampType = "CREATE_TIME" | "LOG_APPEND_TIME";

export interface MessageHeader {
  key: string;
  value: string;
}

export interface KafkaMessage {
  topic: string;
  partition: number;
  offset: number;
  timestamp: string;
  timestampType: TimestampType;
  key?: string;
  keyFormat: MessageFormat;
  value: string;
  valueFormat: MessageFormat;
  headers: MessageHeader[];
  valueTruncated?: boolean;
  valueOriginalSize?: number;
  isTombstone?: boolean;
}

export type ConsumeStartPosition =
  | { type: "beginning" }
  | { type: "end" }
  | { type: "offset"; partition: number; offset: number }
  | { type: "timestamp"; timestamp: string };

export interface PublishMessageRequest {
  topicName: string;
  partition?: number;
  key?: string;
  value: string;
  headers: MessageHeader[];
}

export interface SuccessResponse {
  success: boolean;
}

export interface ListClustersResponse {
  clusters: KafkaCluster[];
}

export interface SaveClusterResponse {
  success: boolean;
  clusterId: string;
}

export interface KafkaConnectResponse {
  success: boolean;
  clusterId: string;
  brokerCount: number;
  controllerId: number;
  clusterName?: string;
  error?: string;
}

export interface KafkaTestResponse {
  success: boolean;
  brokerCount?: number;
  latencyMs?: number;
  error?: string;
}

export interface HealthCheckResponse {
  healthy: boolean;
  clusterId: string;
  latencyMs: number;
}

export interface Topic {
  name: string;
  partitionCount: number;
  replicationFactor: number;
  isInternal: boolean;
}

export interface ListTopicsResponse {
  topics: Topic[];
}

export interface Partition {
  partitionId: number;
  leader: number;
  replicas: number[];
  isr: number[];
  earliestOffset: number;
  latestOffset: number;
}

export interface TopicDetails {
  name: string;
  partitionCount: number;
  replicationFactor: number;
  isInternal: boolean;
  config: Record<string, string>;
  partitions: Partition[];
}

export interface ConfigEntry {
  name: string;
  value: string;
  isDefault: boolean;
}

export interface ConfigResponse {
  configs: ConfigEntry[];
}

export interface BrokerInfo {
  id: number;
  host: string;
  port: number;
  rack: string | null;
  isController: boolean;
}

export interface ClusterInfoResponse {
  clusterId: string;
  controllerId: number;
  brokers: BrokerInfo[];
  topicCount: number;
  totalPartitions: number;
  underReplicatedPartitions: number;
}

export interface ListBrokersResponse {
  brokers: BrokerInfo[];
  controllerId: number;
}

export interface BrokerVersionResponse {
  brokerId: number;
  version: string | null;
}

export interface ConsumerGroup {
  groupId: string;
  state: string;
  memberCount: number;
  totalLag: number;
}

export interface ListConsumerGroupsResponse {
  groups: ConsumerGroup[];
}

export interface ConsumerGroupMember {
  memberId: string;
  clientId: string;
  clientHost: string;
  assignments: { topic: string; partitions: number[] }[];
}

export interface ConsumerGroupOffset {
  topic: string;
  partition: number;
  committedOffset: number;
  logEndOffset: number;
  lag: number;
}

export interface ConsumerGroupDetails {
  groupId: string;
  state: string;
  protocolType: string;
  protocol: string;
  coordinatorId: number;
  members: ConsumerGroupMember[];
  offsets: ConsumerGroupOffset[];
  subscribedTopics: string[];
  totalLag: number;
}

export interface StartConsumingResponse {
  success: boolean;
  consumerId: string;
  error?: string;
}

export interface PublishMessageResponse {
  success: boolean;
  partition: number;
  offset: number;
  error?: string;
}

export type LogLevel = "debug" | "info" | "warning" | "error";

/** Payload of "kafka-backend-log". */
export interface BackendLogEvent {
  level: LogLevel;
  message: string;
  category?: string | null;
  clusterId?: string | null;
  details?: string | null;
  durationMs?: number | null;
}

/** Payload of "kafka-messages-batch". */
export interface KafkaMessageBatchEvent {
  consumerId: string;
  messages: KafkaMessage[];
  batchSize: number;
}

/** Payload of "kafka-consumer-buffer-full". */
export interface ConsumerBufferFullEvent {
  consumerId: string;
  messageCount: number;
  bufferLimit: number;
}

/** The failure object a command body rejects with. */
export interface OrvaneErrorObject {
  code: string;
  message: string;
}
