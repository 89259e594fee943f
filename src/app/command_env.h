#pragma once
// What the shell injects into command bodies, and what a body answers.
#include <boost/asio/awaitable.hpp>

#include <functional>
#include <memory>

#include "app/runtime.h"
#include "consumer/consumer_registry.h"
#include "core/error.h"
#include "core/event_sink.h"
#include "core/json.h"
#include "core/result.h"
#include "kafka/connection_manager.h"

namespace orvane {

struct CommandEnv {
  EventSink* app = nullptr;
  std::shared_ptr<KafkaConnectionManager> multiState;
  std::shared_ptr<ConsumerManager> consumerState;
  Runtime* runtime = nullptr;
};

using CommandOutcome = Result<Json, OrvaneError>;
using CommandTask = boost::asio::awaitable<CommandOutcome>;

// The one answer to a page's call: the result, or a rejection holding either
// the failure object or the shell's refusal text.
struct Answer {
  bool ok = false;
  Json value;
};
using Reply = std::function<void(Answer)>;

}  // namespace orvane
