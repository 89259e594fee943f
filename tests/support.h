#pragma once
// Shared helpers for backend tests: a runtime, recorded events, and a way to
// call a command through the real dispatcher and wait for its answer.
#include <chrono>
#include <future>
#include <mutex>
#include <string>
#include <vector>

#include "app/dispatcher.h"

namespace orvane::testing {

struct RecordedEvent {
  std::string name;
  Json payload;
};

class RecordingSink : public EventSink {
 public:
  void emit(std::string_view event, const Json& payload) override {
    std::lock_guard lock(mutex_);
    events_.push_back({std::string(event), payload});
  }
  std::vector<RecordedEvent> events() const {
    std::lock_guard lock(mutex_);
    return events_;
  }
  std::vector<Json> logs() const {
    std::vector<Json> out;
    for (auto& e : events())
      if (e.name == "kafka-backend-log") out.push_back(e.payload);
    return out;
  }
  void clear() {
    std::lock_guard lock(mutex_);
    events_.clear();
  }

 private:
  mutable std::mutex mutex_;
  std::vector<RecordedEvent> events_;
};

struct Harness {
  Runtime runtime{4, 16};
  RecordingSink sink;
  CommandEnv env;

  Harness() {
    env.app = &sink;
    env.multiState = KafkaConnectionManager::create();
    env.consumerState = new_consumer_state();
    env.runtime = &runtime;
  }

  // Calls a command and waits for its one answer (fails the test on time-out).
  Answer call(std::string_view name, Json args = Json::object(),
              std::chrono::milliseconds timeout = std::chrono::seconds(60)) {
    auto promise = std::make_shared<std::promise<Answer>>();
    auto future = promise->get_future();
    bool handled = dispatch_command(env, name, std::move(args), [promise](Answer a) { promise->set_value(std::move(a)); });
    if (!handled) return Answer{false, Json("<not handled>")};
    if (future.wait_for(timeout) != std::future_status::ready) return Answer{false, Json("<timed out>")};
    return future.get();
  }
};

inline Json parse(std::string_view text) {
  auto r = parse_json_strict(text);
  if (!r) throw std::runtime_error(r.error());
  return std::move(r).value().value;
}

}  // namespace orvane::testing
