// The cluster overview, the broker list, and one broker's configuration and
// protocol version.
#include <fmt/format.h>

#include "commands/bodies.h"
#include "consumer_groups/consumer_groups.h"
#include "core/activity_log.h"
#include "kafka/admin.h"
#include "kafka/client_error.h"
#include "topics/topics.h"

namespace orvane::commands {

namespace asio = boost::asio;
using namespace std::chrono_literals;

namespace {

// Summary of one metadata fetch, shared by get_cluster_info and list_brokers; on success
// view_cluster always replaces the default controllerId of -1.
struct ClusterView {
  int32_t controllerId = -1;
  Json brokers;
  uint64_t topicCount = 0;
  uint64_t totalPartitions = 0;
  // Counts partitions whose in-sync replica count is below their replica count; for example, a
  // partition with 3 replicas and 2 in sync adds one.
  uint64_t underReplicated = 0;
};

// Metadata of all topics, and the controller as the cluster describes it: the
// broker that happened to answer the metadata is not necessarily the
// controller. When the cluster cannot be asked, the answering broker stands in.
asio::awaitable<Result<ClusterView>> view_cluster(CommandEnv& env, const std::string& cluster_id,
                                                  std::string_view failure) {
  Runtime& runtime = *env.runtime;
  // Runs with the cluster's consumer handed in by with_consumer. The failure prefix is placed
  // before any metadata error text, so each caller's message starts with its own words.
  auto query = [&runtime, failure](kafka::ClientHandle consumer) -> asio::awaitable<Result<ClusterView>> {
    // std::nullopt asks for the metadata of every topic, and the fetch waits at most 10 seconds.
    auto md = co_await kafka::fetch_metadata(runtime, consumer, std::nullopt, 10s);
    if (!md) co_return fail(fmt::format("{}{}", failure, kafka::client_error(kafka::prefix::kMetadata, md.error())));
    ClusterView view;
    // When describe_controller yields no value, the id of the broker that answered the metadata is
    // used instead.
    view.controllerId = (co_await kafka::describe_controller(consumer)).value_or((*md)->orig_broker_id);
    // The broker rows are built only after the controller id is settled, because broker_rows
    // receives that id.
    view.brokers = consumer_groups::broker_rows(**md, view.controllerId);
    view.topicCount = static_cast<uint64_t>((*md)->topic_cnt);
    // Partitions are summed over all topics; for example, two topics with 3 and 5 partitions give
    // totalPartitions 8.
    for (int t = 0; t < (*md)->topic_cnt; ++t) {
      const auto& topic = (*md)->topics[t];
      view.totalPartitions += static_cast<uint64_t>(topic.partition_cnt);
      for (int p = 0; p < topic.partition_cnt; ++p)
        if (topic.partitions[p].isr_cnt < topic.partitions[p].replica_cnt) ++view.underReplicated;
    }
    co_return view;
  };
  // The caller receives whatever with_consumer yields for this cluster: the view, the query's
  // failure or with_consumer's own failure.
  co_return co_await env.multiState->with_consumer(cluster_id, query);
}

}  // namespace

// On failure, the error is logged with the time since start and returned as ConnectionError
// carrying the view's text.
CommandTask get_cluster_info(CommandEnv env, ClusterIdArgs args) {
  auto start = Clock::now();
  auto view = co_await view_cluster(env, args.clusterId, "Failed to get metadata: ");
  if (!view) {
    log_error_since(env.app, "get_cluster_info", args.clusterId, view.error(), start);
    co_return fail(OrvaneError(ErrorCode::ConnectionError, view.error()));
  }
  // This is logged before the fields are moved into out, so brokers.size() is read while the rows
  // are still in view.
  log_success_since(env.app, "get_cluster_info", args.clusterId,
                    fmt::format("{} brokers, {} topics", view->brokers.size(), view->topicCount), start);
  Json out = Json::object();
  out["clusterId"] = args.clusterId;
  out["controllerId"] = view->controllerId;
  out["brokers"] = std::move(view->brokers);
  out["topicCount"] = view->topicCount;
  out["totalPartitions"] = view->totalPartitions;
  out["underReplicatedPartitions"] = view->underReplicated;
  co_return out;
}

// Uses the same cluster view as get_cluster_info with a different failure prefix, and returns only
// the broker rows and the controller id.
CommandTask list_brokers(CommandEnv env, ClusterIdArgs args) {
  auto start = Clock::now();
  auto view = co_await view_cluster(env, args.clusterId, "Failed to fetch cluster metadata: ");
  if (!view) {
    log_error_since(env.app, "list_brokers", args.clusterId, view.error(), start);
    co_return fail(OrvaneError(ErrorCode::ConnectionError, view.error()));
  }
  log_success_since(env.app, "list_brokers", args.clusterId, fmt::format("{} brokers", view->brokers.size()), start);
  Json out = Json::object();
  out["brokers"] = std::move(view->brokers);
  out["controllerId"] = view->controllerId;
  co_return out;
}

namespace {

// The broker's configuration; failures are answered without a report.
asio::awaitable<Result<std::vector<kafka::ConfigItem>, OrvaneError>> broker_config(CommandEnv& env,
                                                                                   const BrokerArgs& args) {
  // The admin client is looked up on every call, and a missing one is answered as NotConnected
  // with its text.
  auto admin = env.multiState->get_admin_client(args.clusterId);
  if (!admin) co_return fail(OrvaneError(ErrorCode::NotConnected, admin.error()));
  // The broker id becomes the resource name as decimal text; for example, broker 3 is asked for as
  // "3".
  auto items = co_await kafka::describe_configs(std::move(admin).value(), RD_KAFKA_RESOURCE_BROKER,
                                                std::to_string(args.brokerId));
  if (!items) co_return fail(OrvaneError(ErrorCode::ConfigError, fmt::format("Failed to get broker config: {}", items.error())));
  co_return std::move(items).value();
}

}  // namespace

// A failure from broker_config is returned as it is, without a log entry. Only success is
// recorded.
CommandTask get_broker_config(CommandEnv env, BrokerArgs args) {
  auto start = Clock::now();
  auto items = co_await broker_config(env, args);
  if (!items) co_return fail(items.error());
  log_success_since(env.app, "get_broker_config", args.clusterId, fmt::format("broker_id={}", args.brokerId), start);
  Json out = Json::object();
  out["configs"] = topics::config_entries(*items);
  co_return out;
}

// Returns the value of inter.broker.protocol.version taken from the broker's configuration.
CommandTask get_broker_version(CommandEnv env, BrokerArgs args) {
  auto start = Clock::now();
  auto items = co_await broker_config(env, args);
  if (!items) co_return fail(items.error());
  // Stays JSON null when the entry is missing or has no value, so the answer then carries
  // "version": null.
  Json version;
  for (const auto& item : *items)
    if (item.name == "inter.broker.protocol.version") {
      if (item.value) version = *item.value;
      // Only the first entry with that name is read.
      break;
    }
  log_success_since(env.app, "get_broker_version", args.clusterId, fmt::format("broker_id={}", args.brokerId), start);
  Json out = Json::object();
  out["brokerId"] = args.brokerId;
  out["version"] = std::move(version);
  co_return out;
}

}  // namespace orvane::commands
