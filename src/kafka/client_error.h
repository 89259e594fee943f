#pragma once
// How a failed librdkafka request reads in a command's message: a prefix that
// names the failed operation, then the code's name and librdkafka's
// description, e.g. "Admin operation error: TopicAlreadyExists (Broker: Topic
// already exists)".
#include <librdkafka/rdkafka.h>

#include <string>
#include <string_view>

namespace orvane::kafka {

// The fixed CamelCase name of a librdkafka error code; "Unknown" for a code
// librdkafka does not define.
std::string_view error_name(rd_kafka_resp_err_t code);

// librdkafka's description of a code; "Unknown error" for a code it does not
// describe.
std::string_view error_description(rd_kafka_resp_err_t code);

// "{name} ({description})": the code text, also used without a prefix for an
// error an Admin API answer carries for one resource.
std::string code_text(rd_kafka_resp_err_t code);

namespace prefix {
inline constexpr std::string_view kClientCreation = "Client creation error: ";
inline constexpr std::string_view kMetadata = "Meta data fetch error: ";
inline constexpr std::string_view kGroupList = "Group list fetch error: ";
inline constexpr std::string_view kSetPartitionOffset = "Set partition offset error: ";
inline constexpr std::string_view kSubscription = "Subscription error: ";
inline constexpr std::string_view kAdmin = "Admin operation error: ";
inline constexpr std::string_view kAdminCreation = "Admin operation creation error: ";
inline constexpr std::string_view kProduction = "Message production error: ";
}  // namespace prefix

// Prefix + code text (metadata, watermarks, offsets for times, group lists,
// Admin API requests, message production).
std::string client_error(std::string_view prefix, rd_kafka_resp_err_t code);

// Prefix + a text librdkafka gave (client creation, refused Admin requests).
std::string client_error(std::string_view prefix, std::string_view librdkafka_text);

// Assigning partitions: the prefix and librdkafka's own description.
std::string subscription_error(rd_kafka_resp_err_t code);

}  // namespace orvane::kafka
