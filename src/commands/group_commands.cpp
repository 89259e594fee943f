// Consumer groups.
#include <fmt/format.h>

#include "commands/bodies.h"
#include "consumer_groups/consumer_groups.h"
#include "core/activity_log.h"

namespace orvane::commands {

// Listing is delegated to consumer_groups. A failure is logged and returned as ConnectionError. On
// success, the log counts the "groups" array of the returned object, for example "4 groups", and
// that object is returned unchanged.
CommandTask list_consumer_groups(CommandEnv env, ClusterIdArgs args) {
  auto start = Clock::now();
  auto groups = co_await consumer_groups::list_consumer_groups(*env.runtime, *env.multiState, args.clusterId);
  if (!groups) {
    log_error_since(env.app, "list_consumer_groups", args.clusterId, groups.error(), start);
    co_return fail(OrvaneError(ErrorCode::ConnectionError, groups.error()));
  }
  log_success_since(env.app, "list_consumer_groups", args.clusterId,
                    fmt::format("{} groups", (*groups)["groups"].size()), start);
  co_return std::move(groups).value();
}

// Follows the same pattern for one group: the success log carries the group id, and the details
// object is returned exactly as consumer_groups built it.
CommandTask get_consumer_group_details(CommandEnv env, GroupArgs args) {
  auto start = Clock::now();
  auto details = co_await consumer_groups::get_consumer_group_details(*env.runtime, *env.multiState, args.clusterId,
                                                                      args.groupId);
  if (!details) {
    log_error_since(env.app, "get_consumer_group_details", args.clusterId, details.error(), start);
    co_return fail(OrvaneError(ErrorCode::ConnectionError, details.error()));
  }
  log_success_since(env.app, "get_consumer_group_details", args.clusterId, args.groupId, start);
  co_return std::move(details).value();
}

}  // namespace orvane::commands
