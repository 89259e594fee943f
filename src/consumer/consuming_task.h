#pragma once
// The task that reads one consumer's messages and sends them to the page in
// batches, obeying its pause and stop flags.
#include <boost/asio/awaitable.hpp>
#include <librdkafka/rdkafka.h>

#include <atomic>
#include <cstdint>
#include <memory>
#include <string>

#include "consumer/consumer_registry.h"
#include "core/event_sink.h"

namespace orvane {

class ConsumerHandle;

struct ConsumingTaskInputs {
  EventSink* app = nullptr;
  std::string clusterId;  // for the activity-log entry when the task ends on an error
  std::string topic;
  std::string consumerId;
  std::shared_ptr<ConsumerHandle> consumer;
  std::shared_ptr<std::atomic<bool>> pause;
  std::shared_ptr<std::atomic<bool>> stop;
  std::shared_ptr<ConsumerManager> registry;
  uint64_t bufferLimit = 0;
};

// Spawn it on a strand of its own. It never holds a worker while it waits:
// the consumer queue signals an eventfd that the task awaits together with
// its 100 ms ticker.
boost::asio::awaitable<void> consuming_task(ConsumingTaskInputs in);

// Errors after which librdkafka goes on by itself (brokers away and back,
// end-of-partition notices); the task keeps reading through them.
bool is_recoverable_consume_error(rd_kafka_resp_err_t err);

constexpr size_t kBatchMax = 100;

}  // namespace orvane
