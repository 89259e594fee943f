#pragma once
// A consumer that reads messages, shared by reference count: the registry
// entry and the consuming task each hold one. It is closed (on the clients'
// closer thread) once both have let go.
#include <librdkafka/rdkafka.h>

#include <memory>

#include "core/result.h"
#include "kafka/client.h"
#include "kafka/client_config.h"

namespace orvane {

class ConsumerHandle {
 public:
  // The error is the client error text of the failed creation.
  static Result<std::shared_ptr<ConsumerHandle>> create(const kafka::ClientConfig& config);

  ~ConsumerHandle();
  ConsumerHandle(const ConsumerHandle&) = delete;
  ConsumerHandle& operator=(const ConsumerHandle&) = delete;

  rd_kafka_t* get() const { return client_->get(); }
  // Messages and per-partition errors arrive here; errors of the client as a
  // whole (brokers away, authentication) go to the client's background thread.
  rd_kafka_queue_t* queue() const { return queue_; }

 private:
  ConsumerHandle(kafka::ClientHandle client, rd_kafka_queue_t* queue)
      : client_(std::move(client)), queue_(queue) {}
  kafka::ClientHandle client_;
  rd_kafka_queue_t* queue_;
};

}  // namespace orvane
