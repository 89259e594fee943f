// Commands whose bodies are not built yet answer a clear internal error.
#include "commands/bodies.h"

namespace orvane::commands {

namespace {
// The message is the command's name with a fixed suffix; for example, "kafka_list_topics is not
// available in this build" comes back as InternalError.
CommandOutcome not_built(const char* name) {
  return fail(OrvaneError(ErrorCode::InternalError, std::string(name) + " is not available in this build"));
}
}  // namespace

// Each stub has the same name and signature as a full body in the cluster, topic and group command
// files, and its arguments are ignored. A program can link only one definition of each function,
// so a build contains either these stubs or those bodies.
CommandTask get_cluster_info(CommandEnv, ClusterIdArgs) { co_return not_built("kafka_get_cluster_info"); }
CommandTask list_brokers(CommandEnv, ClusterIdArgs) { co_return not_built("kafka_list_brokers"); }
CommandTask get_broker_config(CommandEnv, BrokerArgs) { co_return not_built("kafka_get_broker_config"); }
CommandTask get_broker_version(CommandEnv, BrokerArgs) { co_return not_built("kafka_get_broker_version"); }
CommandTask list_topics(CommandEnv, ClusterIdArgs) { co_return not_built("kafka_list_topics"); }
CommandTask get_topic_details(CommandEnv, TopicArgs) { co_return not_built("kafka_get_topic_details"); }
CommandTask get_topic_config(CommandEnv, TopicArgs) { co_return not_built("kafka_get_topic_config"); }
CommandTask update_topic_config(CommandEnv, UpdateTopicConfigArgs) { co_return not_built("kafka_update_topic_config"); }
CommandTask create_topic(CommandEnv, CreateTopicArgs) { co_return not_built("kafka_create_topic"); }
CommandTask delete_topic(CommandEnv, TopicArgs) { co_return not_built("kafka_delete_topic"); }
CommandTask list_consumer_groups(CommandEnv, ClusterIdArgs) { co_return not_built("kafka_list_consumer_groups"); }
CommandTask get_consumer_group_details(CommandEnv, GroupArgs) { co_return not_built("kafka_get_consumer_group_details"); }

}  // namespace orvane::commands
