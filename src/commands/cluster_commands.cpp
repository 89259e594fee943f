/*
 * Implements the commands that list, save and delete stored clusters on top of the settings store,
 * plus the read-only check used by other commands. Each body times itself from entry and logs
 * success or failure through the event sink. A store error is answered as a ConfigError.
 */
#include <fmt/format.h>

#include "commands/bodies.h"
#include "commands/read_only_guard.h"
#include "core/activity_log.h"
#include "core/time_util.h"
#include "core/uuid.h"
#include "settings/cluster_store.h"

namespace orvane::commands {

namespace {

Json success_response() { return Json{{"success", true}}; }

}  // namespace

CommandTask list_clusters(CommandEnv env, NoArgs) {
  auto start = Clock::now();
  auto clusters = settings::list_clusters();
  if (!clusters) {
    log_error_since(env.app, "list_clusters", std::nullopt, clusters.error(), start);
    co_return fail(OrvaneError(ErrorCode::ConfigError, clusters.error()));
  }
  Json list = Json::array();
  // Each stored cluster is written through write_kafka_cluster into the answer list.
  for (auto& c : *clusters) list.push_back(write_kafka_cluster(c));
  log_success_since(env.app, "list_clusters", std::nullopt, fmt::format("{} clusters", clusters->size()), start);
  co_return Json{{"clusters", std::move(list)}};
}

CommandTask save_cluster(CommandEnv env, SaveClusterArgs args) {
  auto start = Clock::now();
  std::string name = args.name;
  std::string now = now_rfc3339();
  std::string id = args.id ? *args.id : new_uuid_v4();
  // make receives the stored record for this id, or null. It keeps a stored createdAt, otherwise
  // stamps both times with now, and absent useTls or readOnly become false.
  auto make = [&](const KafkaCluster* stored) {
    KafkaCluster c;
    c.id = id;
    c.name = args.name;
    c.bootstrapServers = args.bootstrapServers;
    c.authMethod = args.authMethod;
    c.authConfig = args.authConfig;
    c.useTls = args.useTls.value_or(false);
    c.color = args.color;
    c.group = args.group;
    c.readOnly = args.readOnly.value_or(false);
    c.createdAt = stored ? stored->createdAt : now;
    c.updatedAt = now;
    return c;
  };
  // A fresh id is never in the store; a given one may be.
  auto saved = settings::save_cluster(id, make);
  if (!saved) {
    log_error_since(env.app, "save_cluster", std::nullopt, saved.error(), start);
    co_return fail(OrvaneError(ErrorCode::ConfigError, saved.error()));
  }
  log_success_since(env.app, "save_cluster", std::nullopt, name, start);
  // The answer carries the id, so a caller that passed none learns the new one.
  co_return Json{{"success", true}, {"clusterId", id}};
}

CommandTask delete_cluster(CommandEnv env, ClusterIdArgs args) {
  auto start = Clock::now();
  auto r = settings::delete_cluster(args.clusterId);
  if (!r) {
    log_error_since(env.app, "delete_cluster", args.clusterId, r.error(), start);
    co_return fail(OrvaneError(ErrorCode::ConfigError, r.error()));
  }
  log_success_since(env.app, "delete_cluster", args.clusterId, std::nullopt, start);
  co_return success_response();
}

// Returns the error to answer, or nullopt when writes are allowed. A store failure, an unknown id
// (not found) or a read-only cluster each block the write.
std::optional<OrvaneError> check_read_only(const std::string& cluster_id) {
  auto c = settings::get_cluster(cluster_id);
  if (!c) return OrvaneError(ErrorCode::ConfigError, c.error());
  if (!*c) return OrvaneError::not_found("Cluster", cluster_id);
  if ((*c)->readOnly) return OrvaneError::read_only(cluster_id);
  return std::nullopt;
}

}  // namespace orvane::commands
