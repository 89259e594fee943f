// Commands whose bodies are not built yet answer a clear internal error.
#include "commands/bodies.h"

namespace orvane::commands {

namespace {
CommandOutcome not_built(const char* name) {
  return fail(OrvaneError(ErrorCode::InternalError, std::string(name) + " is not available in this build"));
}
}  // namespace

CommandTask publish_message(CommandEnv, PublishArgs) { co_return not_built("kafka_publish_message"); }

}  // namespace orvane::commands
