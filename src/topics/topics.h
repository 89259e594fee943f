#pragma once
// Topic rows, topic details and the configuration entry list.
#include <boost/asio/awaitable.hpp>

#include <string>
#include <string_view>
#include <vector>

#include "app/runtime.h"
#include "core/json.h"
#include "core/result.h"
#include "kafka/admin.h"
#include "kafka/connection_manager.h"

namespace orvane::topics {

// True exactly when the name begins with "__".
bool is_internal_topic(std::string_view name);

// `Topic` rows of a metadata answer, in its order.
Json topic_rows(const rd_kafka_metadata_t& md);

// `ConfigEntry` records: name, value ("" when none), isDefault (the source is
// the default configuration).
Json config_entries(const std::vector<kafka::ConfigItem>& items);

// `TopicDetails` of one topic: metadata, then each partition's watermarks
// (5 s each, 0 and 0 when a query fails), then the configuration.
boost::asio::awaitable<Result<Json>> get_topic_details_multi(Runtime& runtime, KafkaConnectionManager& manager,
                                                             std::string cluster_id, std::string topic);

// Setting name to value; empty on any failure.
boost::asio::awaitable<Json> fetch_topic_config(KafkaConnectionManager& manager, std::string cluster_id,
                                                std::string topic);

}  // namespace orvane::topics
