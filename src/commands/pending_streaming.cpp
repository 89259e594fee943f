// Commands whose bodies are not built yet answer a clear internal error.
#include "commands/bodies.h"

namespace orvane::commands {

namespace {
CommandOutcome not_built(const char* name) {
  return fail(OrvaneError(ErrorCode::InternalError, std::string(name) + " is not available in this build"));
}
}  // namespace

CommandTask start_consuming(CommandEnv, StartConsumingArgs) { co_return not_built("kafka_start_consuming"); }
CommandTask stop_consuming(CommandEnv, ConsumerArgs) { co_return not_built("kafka_stop_consuming"); }
CommandTask pause_consuming(CommandEnv, ConsumerArgs) { co_return not_built("kafka_pause_consuming"); }
CommandTask resume_consuming(CommandEnv, ConsumerArgs) { co_return not_built("kafka_resume_consuming"); }
CommandTask publish_message(CommandEnv, PublishArgs) { co_return not_built("kafka_publish_message"); }

}  // namespace orvane::commands
