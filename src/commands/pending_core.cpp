// Commands whose bodies are not built yet answer a clear internal error.
#include "commands/bodies.h"

namespace orvane::commands {

namespace {
CommandOutcome not_built(const char* name) {
  return fail(OrvaneError(ErrorCode::InternalError, std::string(name) + " is not available in this build"));
}
}  // namespace

CommandTask list_clusters(CommandEnv, NoArgs) { co_return not_built("kafka_list_clusters"); }
CommandTask save_cluster(CommandEnv, SaveClusterArgs) { co_return not_built("kafka_save_cluster"); }
CommandTask delete_cluster(CommandEnv, ClusterIdArgs) { co_return not_built("kafka_delete_cluster"); }
CommandTask write_file(CommandEnv, WriteFileArgs) { co_return not_built("kafka_write_file"); }

}  // namespace orvane::commands
