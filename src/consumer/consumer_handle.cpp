#include "consumer/consumer_handle.h"

#include "kafka/client_error.h"

namespace orvane {

Result<std::shared_ptr<ConsumerHandle>> ConsumerHandle::create(const kafka::ClientConfig& config) {
  auto client = kafka::create_client(kafka::ClientRole::Consumer, config);
  if (!client) return fail(client.error());
  rd_kafka_queue_t* queue = rd_kafka_queue_get_consumer(client.value()->get());
  // Only a consumer with a group id has this queue; ours always have one.
  if (!queue) return fail(kafka::client_error(kafka::prefix::kClientCreation, "the consumer has no group id"));
  return std::shared_ptr<ConsumerHandle>(new ConsumerHandle(std::move(client).value(), queue));
}

ConsumerHandle::~ConsumerHandle() {
  // The queue reference goes before the client, which closes after it.
  if (queue_) rd_kafka_queue_destroy(queue_);
}

}  // namespace orvane
