/*
 * Declares one coroutine per command, each named in the dispatcher's table as commands::NAME and
 * giving a CommandTask.
 */
#pragma once
// The bodies of the 25 commands. A body never throws: it answers its result
// record or an OrvaneError.
#include "app/command_env.h"
#include "commands/command_args.h"

namespace orvane::commands {

// Both parameters are taken by value, so they live in the coroutine frame and a body can outlive
// the caller's environment and argument record.
CommandTask list_clusters(CommandEnv env, NoArgs args);
CommandTask save_cluster(CommandEnv env, SaveClusterArgs args);
CommandTask delete_cluster(CommandEnv env, ClusterIdArgs args);
CommandTask write_file(CommandEnv env, WriteFileArgs args);
CommandTask connect(CommandEnv env, ConnectArgs args);
CommandTask test_connection(CommandEnv env, TestConnectionArgs args);
CommandTask disconnect(CommandEnv env, ClusterIdArgs args);
CommandTask health_check(CommandEnv env, ClusterIdArgs args);
CommandTask get_cluster_info(CommandEnv env, ClusterIdArgs args);
CommandTask list_brokers(CommandEnv env, ClusterIdArgs args);
CommandTask get_broker_config(CommandEnv env, BrokerArgs args);
CommandTask get_broker_version(CommandEnv env, BrokerArgs args);
CommandTask list_topics(CommandEnv env, ClusterIdArgs args);
CommandTask get_topic_details(CommandEnv env, TopicArgs args);
CommandTask get_topic_config(CommandEnv env, TopicArgs args);
CommandTask update_topic_config(CommandEnv env, UpdateTopicConfigArgs args);
CommandTask create_topic(CommandEnv env, CreateTopicArgs args);
CommandTask delete_topic(CommandEnv env, TopicArgs args);
CommandTask list_consumer_groups(CommandEnv env, ClusterIdArgs args);
CommandTask get_consumer_group_details(CommandEnv env, GroupArgs args);
CommandTask start_consuming(CommandEnv env, StartConsumingArgs args);
CommandTask stop_consuming(CommandEnv env, ConsumerArgs args);
CommandTask pause_consuming(CommandEnv env, ConsumerArgs args);
CommandTask resume_consuming(CommandEnv env, ConsumerArgs args);
CommandTask publish_message(CommandEnv env, PublishArgs args);

}  // namespace orvane::commands
