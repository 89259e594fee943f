#include "consumer/consumer_handle.h"

namespace orvane {

Result<std::shared_ptr<ConsumerHandle>> ConsumerHandle::create(const kafka::ClientConfig& config) {
  auto client = kafka::create_client(kafka::ClientRole::Consumer, config);
  if (!client) return fail(client.error());
  rd_kafka_queue_t* queue = rd_kafka_queue_get_consumer(client.value()->get());
  return std::shared_ptr<ConsumerHandle>(new ConsumerHandle(std::move(client).value(), queue));
}

ConsumerHandle::~ConsumerHandle() {
  // The queue reference goes before the client, which closes after it.
  if (queue_) rd_kafka_queue_destroy(queue_);
}

}  // namespace orvane
