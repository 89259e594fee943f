#pragma once
// The Admin API requests the commands make, each awaited without holding a
// thread (operation time-out 10 s, nothing else set). Failure texts are the
// client error text of the failed request, or the code text alone for an
// error the answer carries for the one resource.
#include <librdkafka/rdkafka.h>

#include <boost/asio/awaitable.hpp>

#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "core/result.h"
#include "kafka/client.h"

namespace orvane::kafka {

struct ConfigItem {
  std::string name;
  std::optional<std::string> value;  // none for sensitive settings
  rd_kafka_ConfigSource_t source;
};

// Every entry of every described resource that came back without an error,
// in the answer's order.
boost::asio::awaitable<Result<std::vector<ConfigItem>>> describe_configs(ClientHandle client,
                                                                         rd_kafka_ResourceType_t type,
                                                                         std::string name);

// Sets one setting of a topic, leaving the others as they are.
boost::asio::awaitable<Result<Unit>> set_topic_config(ClientHandle client, std::string topic, std::string key,
                                                      std::string value);

boost::asio::awaitable<Result<Unit>> create_topic(ClientHandle client, std::string name, int32_t partitions,
                                                  int32_t replication_factor,
                                                  std::vector<std::pair<std::string, std::string>> configs);

boost::asio::awaitable<Result<Unit>> delete_topic(ClientHandle client, std::string name);

}  // namespace orvane::kafka
