// Connecting, testing, disconnecting and the health check.
#include <fmt/format.h>
#include <fmt/ranges.h>

#include "commands/bodies.h"
#include "core/activity_log.h"
#include "core/time_util.h"
#include "kafka/client.h"
#include "kafka/client_config.h"
#include "kafka/client_error.h"
#include "settings/cluster_store.h"

namespace orvane::commands {

using namespace std::chrono_literals;

// The stored cluster gives the servers, authentication and TLS setting, while the passwords come
// from the call.
CommandTask connect(CommandEnv env, ConnectArgs args) {
  auto start = Clock::now();
  auto stored = settings::get_cluster(args.clusterId);
  if (!stored) co_return fail(OrvaneError(ErrorCode::ConfigError, stored.error()));
  // The outer result reports whether the store could be read, and the inner optional reports
  // whether the cluster exists.
  if (!*stored) co_return fail(OrvaneError::not_found("Cluster", args.clusterId));
  const KafkaCluster& cluster = **stored;

  // On success, info gives the broker count and controller id that are returned to the caller.
  auto info = co_await env.multiState->connect(*env.runtime, args.clusterId, cluster.bootstrapServers,
                                               cluster.authMethod, cluster.authConfig, args.password,
                                               args.keyPassword, cluster.useTls);
  if (!info) {
    log_error_since(env.app, "connect", args.clusterId, info.error(), start);
    co_return fail(OrvaneError(ErrorCode::ConnectionError, info.error()));
  }
  log_success_since(env.app, "connect", args.clusterId, fmt::format("{} brokers", info->brokerCount), start);
  Json out = Json::object();
  out["success"] = true;
  out["clusterId"] = args.clusterId;
  out["brokerCount"] = info->brokerCount;
  out["controllerId"] = info->controllerId;
  co_return out;
}

// Builds a separate client from the call's own settings, with nothing taken from or kept in
// multiState, and discards it after one metadata fetch.
CommandTask test_connection(CommandEnv env, TestConnectionArgs args) {
  auto start = Clock::now();
  std::string servers = fmt::format("{}", fmt::join(args.bootstrapServers, ", "));
  // Latency runs from here to the end of the metadata fetch, covering config building and client
  // creation; for example, 42 ms of total work is reported as 42.
  auto latency_start = Clock::now();

  // Logs with no cluster id, because the servers being tested belong to no stored cluster.
  auto failed = [&](std::string text) -> CommandOutcome {
    log_error_since(env.app, "test_connection", std::nullopt, text, start);
    return fail(OrvaneError(ErrorCode::ConnectionError, std::move(text)));
  };

  auto config = kafka::build_client_config(args.bootstrapServers, args.authMethod, args.authConfig, args.password,
                                           args.keyPassword, args.useTls.value_or(false));
  if (!config) co_return failed(config.error());
  auto consumer = kafka::create_client(kafka::ClientRole::Consumer, *config);
  if (!consumer) co_return failed(fmt::format("Failed to create consumer: {}", consumer.error()));
  auto md = co_await kafka::fetch_first_metadata(*env.runtime, *consumer, 10s);
  if (!md) co_return failed(fmt::format("Failed to fetch metadata: {}", md.error()));
  uint64_t latency = whole_millis(Clock::now() - latency_start);
  // The broker count is copied out before the metadata is released.
  int32_t brokers = (*md)->broker_cnt;
  // The metadata is released before the client that fetched it.
  md->reset();
  consumer->reset();

  log_success_since(env.app, "test_connection", std::nullopt, servers, start);
  Json out = Json::object();
  out["success"] = true;
  out["brokerCount"] = brokers;
  out["latencyMs"] = latency;
  co_return out;
}

// The cluster's consumers are stopped first, so none is left running once its connection is
// removed.
CommandTask disconnect(CommandEnv env, ClusterIdArgs args) {
  auto start = Clock::now();
  co_await env.consumerState->stop_all_for_cluster(args.clusterId);
  auto removed = env.multiState->disconnect(args.clusterId);
  if (!removed) {
    log_error_since(env.app, "disconnect", args.clusterId, removed.error(), start);
    co_return fail(OrvaneError(ErrorCode::ConnectionError, removed.error()));
  }
  log_success_since(env.app, "disconnect", args.clusterId, std::nullopt, start);
  co_return Json{{"success", true}};
}

// Uses a 5-second metadata fetch. Latency counts from start, so it includes with_consumer's work,
// and neither outcome is written to the activity log.
CommandTask health_check(CommandEnv env, ClusterIdArgs args) {
  auto start = Clock::now();
  Runtime& runtime = *env.runtime;
  auto check = [&runtime](kafka::ClientHandle consumer) -> boost::asio::awaitable<Result<Unit>> {
    auto md = co_await kafka::fetch_metadata(runtime, std::move(consumer), std::nullopt, 5s);
    if (!md)
      co_return fail(fmt::format("Health check failed: {}", kafka::client_error(kafka::prefix::kMetadata, md.error())));
    co_return Unit{};
  };
  auto checked = co_await env.multiState->with_consumer(args.clusterId, check);
  if (!checked) co_return fail(OrvaneError(ErrorCode::ConnectionError, checked.error()));
  Json out = Json::object();
  out["healthy"] = true;
  out["clusterId"] = args.clusterId;
  out["latencyMs"] = whole_millis(Clock::now() - start);
  co_return out;
}

}  // namespace orvane::commands
