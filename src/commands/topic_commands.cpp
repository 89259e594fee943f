// Topic listing, details, configuration, creation and deletion.
#include <fmt/format.h>

#include "commands/bodies.h"
#include "commands/read_only_guard.h"
#include "core/activity_log.h"
#include "kafka/admin.h"
#include "kafka/client_error.h"
#include "topics/topics.h"

namespace orvane::commands {

namespace asio = boost::asio;
using namespace std::chrono_literals;

// Reads every topic's metadata through the cluster's consumer with a 10-second limit. A failure is
// logged and returned as ConnectionError.
CommandTask list_topics(CommandEnv env, ClusterIdArgs args) {
  auto start = Clock::now();
  Runtime& runtime = *env.runtime;
  auto query = [&runtime](kafka::ClientHandle consumer) -> asio::awaitable<Result<Json>> {
    auto md = co_await kafka::fetch_metadata(runtime, consumer, std::nullopt, 10s);
    if (!md)
      co_return fail(
          fmt::format("Failed to fetch metadata: {}", kafka::client_error(kafka::prefix::kMetadata, md.error())));
    co_return topics::topic_rows(**md);
  };
  auto rows = co_await env.multiState->with_consumer(args.clusterId, query);
  if (!rows) {
    log_error_since(env.app, "list_topics", args.clusterId, rows.error(), start);
    co_return fail(OrvaneError(ErrorCode::ConnectionError, rows.error()));
  }
  // The log counts the rows; for example, "12 topics".
  log_success_since(env.app, "list_topics", args.clusterId, fmt::format("{} topics", rows->size()), start);
  Json out = Json::object();
  out["topics"] = std::move(rows).value();
  co_return out;
}

// Details are delegated to topics::get_topic_details_multi, and its failure comes back as
// TopicError rather than ConnectionError.
CommandTask get_topic_details(CommandEnv env, TopicArgs args) {
  auto start = Clock::now();
  auto details = co_await topics::get_topic_details_multi(*env.runtime, *env.multiState, args.clusterId, args.topicName);
  if (!details) {
    log_error_since(env.app, "get_topic_details", args.clusterId, details.error(), start);
    co_return fail(OrvaneError(ErrorCode::TopicError, details.error()));
  }
  log_success_since(env.app, "get_topic_details", args.clusterId, args.topicName, start);
  co_return std::move(details).value();
}

// Reading needs no read-only check. A failure is returned as ConfigError without a log entry, and
// only success is logged.
CommandTask get_topic_config(CommandEnv env, TopicArgs args) {
  auto start = Clock::now();
  auto admin = env.multiState->get_admin_client(args.clusterId);
  if (!admin) co_return fail(OrvaneError(ErrorCode::NotConnected, admin.error()));
  auto items = co_await kafka::describe_configs(std::move(admin).value(), RD_KAFKA_RESOURCE_TOPIC, args.topicName);
  if (!items)
    co_return fail(OrvaneError(ErrorCode::ConfigError, fmt::format("Failed to get config: {}", items.error())));
  log_success_since(env.app, "get_topic_config", args.clusterId, args.topicName, start);
  Json out = Json::object();
  out["configs"] = topics::config_entries(*items);
  co_return out;
}

// The read-only check comes before the admin client lookup, so a read-only cluster is refused even
// when it is not connected.
CommandTask update_topic_config(CommandEnv env, UpdateTopicConfigArgs args) {
  auto start = Clock::now();
  if (auto refused = check_read_only(args.clusterId)) co_return fail(std::move(*refused));
  auto admin = env.multiState->get_admin_client(args.clusterId);
  if (!admin) co_return fail(OrvaneError(ErrorCode::NotConnected, admin.error()));
  auto set = co_await kafka::set_topic_config(std::move(admin).value(), args.topicName, args.configKey,
                                              args.configValue);
  if (!set) {
    std::string message = fmt::format("Failed to update config: {}", set.error());
    log_error_since(env.app, "update_topic_config", args.clusterId, message, start);
    co_return fail(OrvaneError(ErrorCode::ConfigError, std::move(message)));
  }
  // The success log records the change as "topic: key=value".
  log_success_since(env.app, "update_topic_config", args.clusterId,
                    fmt::format("{}: {}={}", args.topicName, args.configKey, args.configValue), start);
  co_return Json{{"success", true}};
}

// Refuses read-only clusters first, then passes the partition count and replication factor
// unchanged, including their default of 0 when the call leaves them out.
CommandTask create_topic(CommandEnv env, CreateTopicArgs args) {
  auto start = Clock::now();
  if (auto refused = check_read_only(args.clusterId)) co_return fail(std::move(*refused));
  auto admin = env.multiState->get_admin_client(args.clusterId);
  if (!admin) co_return fail(OrvaneError(ErrorCode::NotConnected, admin.error()));
  std::vector<std::pair<std::string, std::string>> configs;
  // Absent configs become an empty list, while given ones keep the page's order.
  if (args.configs) configs = *args.configs;
  auto created = co_await kafka::create_topic(std::move(admin).value(), args.topicName, args.numPartitions,
                                              args.replicationFactor, std::move(configs));
  if (!created) {
    std::string message = fmt::format("Failed to create topic: {}", created.error());
    log_error_since(env.app, "create_topic", args.clusterId, message, start);
    co_return fail(OrvaneError(ErrorCode::TopicError, std::move(message)));
  }
  log_success_since(env.app, "create_topic", args.clusterId,
                    fmt::format("{} (partitions={}, rf={})", args.topicName, args.numPartitions, args.replicationFactor),
                    start);
  co_return Json{{"success", true}};
}

// Follows the same order as creation: read-only check, admin client, then deletion. A failure is
// logged and returned as TopicError.
CommandTask delete_topic(CommandEnv env, TopicArgs args) {
  auto start = Clock::now();
  if (auto refused = check_read_only(args.clusterId)) co_return fail(std::move(*refused));
  auto admin = env.multiState->get_admin_client(args.clusterId);
  if (!admin) co_return fail(OrvaneError(ErrorCode::NotConnected, admin.error()));
  auto deleted = co_await kafka::delete_topic(std::move(admin).value(), args.topicName);
  if (!deleted) {
    std::string message = fmt::format("Failed to delete topic: {}", deleted.error());
    log_error_since(env.app, "delete_topic", args.clusterId, message, start);
    co_return fail(OrvaneError(ErrorCode::TopicError, std::move(message)));
  }
  log_success_since(env.app, "delete_topic", args.clusterId, args.topicName, start);
  co_return Json{{"success", true}};
}

}  // namespace orvane::commands
