#pragma once
// The client error texts of the streaming commands (prefix + detail).
#include <librdkafka/rdkafka.h>

#include <string>
#include <string_view>

namespace orvane {

std::string creation_error_text(std::string_view errstr);
std::string metadata_error_text(rd_kafka_resp_err_t err);
std::string set_offset_error_text(rd_kafka_resp_err_t err);
std::string subscription_error_text(rd_kafka_resp_err_t err);
std::string production_error_text(rd_kafka_resp_err_t err);
// The code text alone: the code's name and librdkafka's description.
std::string error_code_text(rd_kafka_resp_err_t err);

}  // namespace orvane
