#pragma once
// A librdkafka consumer owned by reference count. Closing a consumer waits on
// librdkafka's threads, so the last release hands the close to a background
// thread instead of blocking whichever thread let go.
#include <librdkafka/rdkafka.h>

#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "core/result.h"

namespace orvane {

using ClientProperties = std::vector<std::pair<std::string, std::string>>;

class ConsumerHandle {
 public:
  // Creates a consumer whose events all arrive on its consumer queue.
  // The error is librdkafka's text from client creation.
  static Result<std::shared_ptr<ConsumerHandle>> create(const ClientProperties& properties);

  ~ConsumerHandle();
  ConsumerHandle(const ConsumerHandle&) = delete;
  ConsumerHandle& operator=(const ConsumerHandle&) = delete;

  rd_kafka_t* get() const { return rk_; }
  // The queue that carries messages and errors (the main queue forwards to it).
  rd_kafka_queue_t* queue() const { return queue_; }

 private:
  ConsumerHandle(rd_kafka_t* rk, rd_kafka_queue_t* queue) : rk_(rk), queue_(queue) {}
  rd_kafka_t* rk_;
  rd_kafka_queue_t* queue_;
};

// Runs `job` on the process's client-closing thread. Jobs still running at
// exit get a bounded wait.
void close_in_background(std::function<void()> job);

}  // namespace orvane
