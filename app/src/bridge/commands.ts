import { bridge } from "./orvane";
import { announceListChange } from "./listChanges";
import type {
  AuthConfig,
  AuthMethod,
  BrokerVersionResponse,
  ClusterInfoResponse,
  ConfigResponse,
  ConsumeStartPosition,
  ConsumerGroupDetails,
  HealthCheckResponse,
  KafkaConnectResponse,
  KafkaTestResponse,
  ListBrokersResponse,
  ListClustersResponse,
  ListConsumerGroupsResponse,
  ListTopicsResponse,
  PublishMessageRequest,
  PublishMessageResponse,
  SaveClusterResponse,
  StartConsumingResponse,
  SuccessResponse,
  TopicDetails,
} from "./types";

/** Arguments that were not given are left out of the call, never sent as null. */
export function presentArgs(args: Record<string, unknown>): Record<string, unknown> {
  const out: Record<string, unknown> = {};
  for (const [key, value] of Object.entries(args)) {
    if (value !== undefined && value !== null) out[key] = value;
  }
  return out;
}

/** Calls one backend command; a missing shell rejects like any other failure. */
export async function invokeCommand<T>(command: string, args: Record<string, unknown> = {}): Promise<T> {
  return bridge().invoke<T>(command, presentArgs(args));
}

export function kafkaConnect(args: { clusterId: string; password?: string; keyPassword?: string }) {
  const { clusterId, password, keyPassword } = args;
  return invokeCommand<KafkaConnectResponse>("kafka_connect", { clusterId, password, keyPassword });
}

export function kafkaDisconnect(clusterId: string) {
  return invokeCommand<SuccessResponse>("kafka_disconnect", { clusterId });
}

export function kafkaTestConnection(args: {
  bootstrapServers: string[];
  authMethod: AuthMethod;
  authConfig: AuthConfig;
  password?: string;
  keyPassword?: string;
}) {
  const { bootstrapServers, authMethod, authConfig, password, keyPassword } = args;
  return invokeCommand<KafkaTestResponse>("kafka_test_connection", {
    bootstrapServers,
    authMethod,
    authConfig,
    password,
    keyPassword,
  });
}

export function kafkaListTopics(clusterId: string) {
  return invokeCommand<ListTopicsResponse>("kafka_list_topics", { clusterId });
}

export function kafkaGetTopicDetails(clusterId: string, topicName: string) {
  return invokeCommand<TopicDetails>("kafka_get_topic_details", { clusterId, topicName });
}

export function kafkaStartConsuming(
  clusterId: string,
  options: { topicName: string; startFrom: ConsumeStartPosition; partitions?: number[]; bufferLimit?: number; groupId?: string },
) {
  const { groupId, ...rest } = options;
  return invokeCommand<StartConsumingResponse>("kafka_start_consuming", {
    clusterId,
    ...rest,
    groupId: groupId === "" ? undefined : groupId,
  });
}

export function kafkaStopConsuming(clusterId: string, consumerId: string) {
  return invokeCommand<SuccessResponse>("kafka_stop_consuming", { clusterId, consumerId });
}

export function kafkaResumeConsuming(clusterId: string, consumerId: string) {
  return invokeCommand<SuccessResponse>("kafka_resume_consuming", { clusterId, consumerId });
}

export function kafkaPublishMessage(clusterId: string, request: PublishMessageRequest) {
  return invokeCommand<PublishMessageResponse>("kafka_publish_message", { clusterId, request });
}

export function kafkaSaveCluster(args: {
  id?: string;
  name: string;
  bootstrapServers: string[];
  authMethod: AuthMethod;
  authConfig: AuthConfig;
  color?: string;
  group?: string;
  readOnly?: boolean;
}) {
  const { id, name, bootstrapServers, authMethod, authConfig, color, group, readOnly } = args;
  return invokeCommand<SaveClusterResponse>("kafka_save_cluster", {
    id,
    name,
    bootstrapServers,
    authMethod,
    authConfig,
    color,
    group,
    readOnly,
  });
}

export function kafkaListClusters() {
  return invokeCommand<ListClustersResponse>("kafka_list_clusters");
}

export function kafkaDeleteCluster(args: { clusterId: string }) {
  return invokeCommand<SuccessResponse>("kafka_delete_cluster", { clusterId: args.clusterId });
}

export function kafkaListConsumerGroups(clusterId: string) {
  return invokeCommand<ListConsumerGroupsResponse>("kafka_list_consumer_groups", { clusterId });
}

export function kafkaGetConsumerGroupDetails(clusterId: string, groupId: string) {
  return invokeCommand<ConsumerGroupDetails>("kafka_get_consumer_group_details", { clusterId, groupId });
}

export function kafkaListBrokers(clusterId: string) {
  return invokeCommand<ListBrokersResponse>("kafka_list_brokers", { clusterId });
}

export function kafkaGetBrokerVersion(clusterId: string, brokerId: number) {
  return invokeCommand<BrokerVersionResponse>("kafka_get_broker_version", { clusterId, brokerId });
}

export function kafkaGetBrokerConfig(clusterId: string, brokerId: number) {
  return invokeCommand<ConfigResponse>("kafka_get_broker_config", { clusterId, brokerId });
}

/** A topic created or deleted here: the views that list the cluster's topics hear of it once it succeeded. */
async function announcing<T>(clusterId: string, call: Promise<T>): Promise<T> {
  const answer = await call;
  announceListChange(clusterId, "topics");
  return answer;
}

export function kafkaCreateTopic(
  clusterId: string,
  options: { topicName: string; numPartitions: number; replicationFactor: number; configs?: Record<string, string> },
) {
  return announcing(clusterId, invokeCommand<SuccessResponse>("kafka_create_topic", { clusterId, ...options }));
}

export function kafkaDeleteTopic(clusterId: string, topicName: string) {
  return announcing(clusterId, invokeCommand<SuccessResponse>("kafka_delete_topic", { clusterId, topicName }));
}

export function kafkaGetTopicConfig(clusterId: string, topicName: string) {
  return invokeCommand<ConfigResponse>("kafka_get_topic_config", { clusterId, topicName });
}

export function kafkaUpdateTopicConfig(clusterId: string, options: { topicName: string; configKey: string; configValue: string }) {
  return invokeCommand<SuccessResponse>("kafka_update_topic_config", { clusterId, ...options });
}

export function kafkaGetClusterInfo(clusterId: string) {
  return invokeCommand<ClusterInfoResponse>("kafka_get_cluster_info", { clusterId });
}

export function kafkaHealthCheck(clusterId: string) {
  return invokeCommand<HealthCheckResponse>("kafka_health_check", { clusterId });
}

/**
 * How one call of a file sent in pieces moves it along: the first starts it
 * beside the path, the next ones add to it, the last puts it in place, discard
 * drops it. Without a piece the content is the whole file.
 */
export type WritePiece = "first" | "next" | "last" | "discard";

export function kafkaWriteFile(path: string, content: string, piece?: WritePiece) {
  return invokeCommand<null>("kafka_write_file", piece === undefined ? { path, content } : { path, content, piece });
}
