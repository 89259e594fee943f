// Starting, steering and stopping consumers.
#include <boost/asio/co_spawn.hpp>
#include <boost/asio/detached.hpp>
#include <boost/asio/strand.hpp>
#include <fmt/format.h>

#include "commands/bodies.h"
#include "consumer/consumer_handle.h"
#include "consumer/consuming_task.h"
#include "consumer/open_consumer.h"
#include "consumer/start_checks.h"
#include "core/activity_log.h"
#include "core/uuid.h"

namespace orvane::commands {

namespace {

Json success_response() { return Json{{"success", true}}; }

// Treats as white space tab through carriage return, space, next-line, no-break space and the
// listed spaces above 0x1000.
bool unicode_space(uint32_t cp) {
  return (cp >= 0x09 && cp <= 0x0D) || cp == 0x20 || cp == 0x85 || cp == 0xA0 || cp == 0x1680 ||
         (cp >= 0x2000 && cp <= 0x200A) || cp == 0x2028 || cp == 0x2029 || cp == 0x202F || cp == 0x205F ||
         cp == 0x3000;
}

// True when the text holds nothing but white space (in the Unicode sense).
bool blank(std::string_view s) {
  // The lead byte sets the length: below 0x80 is one byte, below 0xE0 two, below 0xF0 three,
  // otherwise four. Each following byte adds six bits; for example, C2 A0 gives (0x02<<6)|0x20 =
  // 0xA0, a no-break space.
  for (size_t i = 0; i < s.size();) {
    auto c = static_cast<unsigned char>(s[i]);
    uint32_t cp;
    size_t len;
    if (c < 0x80) { cp = c; len = 1; }
    else if (c < 0xE0) { cp = c & 0x1F; len = 2; }
    else if (c < 0xF0) { cp = c & 0x0F; len = 3; }
    else { cp = c & 0x07; len = 4; }
    // A sequence cut short at the end of the text is built from the bytes that remain.
    for (size_t k = 1; k < len && i + k < s.size(); ++k) cp = (cp << 6) | (s[i + k] & 0x3F);
    if (!unicode_space(cp)) return false;
    i += len;
  }
  // Empty text also counts as blank.
  return true;
}

}  // namespace

CommandTask start_consuming(CommandEnv env, StartConsumingArgs args) {
  auto start = Clock::now();
  // Without a bufferLimit the consumer keeps up to 1000 messages.
  uint64_t buffer_limit = args.bufferLimit.value_or(1000);
  auto config = env.multiState->get_client_config(args.clusterId);
  // A missing client config is answered as not connected, before the topic name is even checked.
  if (!config) co_return fail(OrvaneError::not_connected(args.clusterId));
  if (auto invalid = validate_topic_name(args.topicName))
    co_return fail(OrvaneError(ErrorCode::ConsumerError, std::move(*invalid)));

  std::string consumer_id = new_uuid_v4();
  // An absent or blank group id gives "orvane-" plus the new consumer id, so each such consumer
  // joins a group of its own.
  std::string group_id =
      args.groupId && !blank(*args.groupId) ? *args.groupId : fmt::format("orvane-{}", consumer_id);
  add_consumer_properties(*config, group_id);

  // Named before the wait: g++ 12 mishandles temporaries with captures inside co_await.
  auto open = [config = std::make_shared<kafka::ClientConfig>(std::move(*config)),
               request = std::make_shared<ConsumerRequest>(ConsumerRequest{args.topicName, args.startFrom, args.partitions})] {
    return std::optional(open_consumer(*config, *request));
  };
  // open_consumer is handed to the runtime's blocking call, and the outcome is awaited. The config
  // and request are held in shared pointers that the lambda captures.
  auto outcome = co_await env.runtime->blocking(std::move(open));
  auto& opened = *outcome;
  if (!opened) co_return fail(OrvaneError(ErrorCode::ConsumerError, opened.error()));

  ActiveConsumer entry;
  entry.consumerId = consumer_id;
  entry.clusterId = args.clusterId;
  entry.topic = args.topicName;
  entry.consumer = std::move(opened).value();
  entry.bufferLimit = buffer_limit;
  // The entry is inserted first and then looked up, so the task gets the consumer, pause, stop and
  // buffer-limit references that consumerState keeps.
  env.consumerState->insert(std::move(entry));

  auto refs = env.consumerState->look_up(consumer_id);
  // If the entry just inserted cannot be found, the command answers with an InternalError.
  if (!refs) co_return fail(OrvaneError(ErrorCode::InternalError, "Consumer not found after creation"));

  ConsumingTaskInputs task{env.app,       args.clusterId, args.topicName,    consumer_id,        refs->consumer,
                           refs->pause,   refs->stop,     env.consumerState, refs->bufferLimit};
  // The consuming task runs detached on its own strand, and this command returns without waiting
  // for it. Pause and stop reach it only through the shared references.
  asio::co_spawn(asio::make_strand(env.runtime->io()), consuming_task(std::move(task)), asio::detached);

  log_success_since(env.app, "start_consuming", args.clusterId, fmt::format("topic={}", args.topicName), start);
  co_return Json{{"success", true}, {"consumerId", consumer_id}};
}

CommandTask stop_consuming(CommandEnv env, ConsumerArgs args) {
  auto start = Clock::now();
  // stop_consuming returns error text on failure and nothing on success.
  if (auto error = co_await env.consumerState->stop_consuming(args.consumerId, args.clusterId)) {
    log_error_since(env.app, "stop_consuming", args.clusterId, *error, start);
    co_return fail(OrvaneError(ErrorCode::ConsumerError, std::move(*error)));
  }
  log_success_since(env.app, "stop_consuming", args.clusterId, args.consumerId, start);
  co_return success_response();
}

namespace {

// Shared by pause and resume: value selects the state, and operation names the log entry. It runs
// without suspending, so both callers simply co_return its result.
CommandOutcome set_pause(CommandEnv& env, const ConsumerArgs& args, bool value, std::string_view operation) {
  auto start = Clock::now();
  if (auto error = env.consumerState->pause_consuming(args.consumerId, args.clusterId, value)) {
    log_error_since(env.app, operation, args.clusterId, *error, start);
    return fail(OrvaneError(ErrorCode::ConsumerError, std::move(*error)));
  }
  log_success_since(env.app, operation, args.clusterId, args.consumerId, start);
  return success_response();
}

}  // namespace

CommandTask pause_consuming(CommandEnv env, ConsumerArgs args) { co_return set_pause(env, args, true, "pause_consuming"); }

CommandTask resume_consuming(CommandEnv env, ConsumerArgs args) {
  co_return set_pause(env, args, false, "resume_consuming");
}

}  // namespace orvane::commands
