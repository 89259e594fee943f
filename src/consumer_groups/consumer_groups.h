#pragma once
// Broker rows, and the classic consumer groups of a cluster as the group-list
// query answers them.
#include <librdkafka/rdkafka.h>

#include <boost/asio/awaitable.hpp>

#include <cstdint>
#include <string>

#include "app/runtime.h"
#include "core/json.h"
#include "core/result.h"
#include "kafka/connection_manager.h"

namespace orvane::consumer_groups {

// `BrokerInfo` rows in the answer's order; `isController` marks `controller`.
Json broker_rows(const rd_kafka_metadata_t& md, int32_t controller);

// `ListConsumerGroupsResponse`; failure texts as the command reports them.
boost::asio::awaitable<Result<Json>> list_consumer_groups(Runtime& runtime, KafkaConnectionManager& manager,
                                                          std::string cluster_id);

// `ConsumerGroupDetails` of one group.
boost::asio::awaitable<Result<Json>> get_consumer_group_details(Runtime& runtime, KafkaConnectionManager& manager,
                                                                std::string cluster_id, std::string group_id);

}  // namespace orvane::consumer_groups
