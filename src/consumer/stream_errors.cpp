/*
 * Builds the user-facing error strings of the streaming commands, each a fixed prefix followed by
 * a code's readable name with librdkafka's description, or by a plain detail text.
 */
#include "consumer/stream_errors.h"

#include <fmt/format.h>

namespace orvane {

// Stand-in until the shared table of code names arrives.
std::string error_code_text(rd_kafka_resp_err_t err) {
  // Underscores start a new capitalised word and every other letter is lowercased, so a code name
  // "UNKNOWN_TOPIC" would become "UnknownTopic", followed by the description in parentheses.
  std::string name;
  bool upper = true;
  for (const char* p = rd_kafka_err2name(err); *p; ++p) {
    if (*p == '_') { upper = true; continue; }
    name += upper ? *p : static_cast<char>(std::tolower(static_cast<unsigned char>(*p)));
    upper = false;
  }
  return fmt::format("{} ({})", name, rd_kafka_err2str(err));
}

std::string creation_error_text(std::string_view errstr) { return fmt::format("Client creation error: {}", errstr); }
std::string metadata_error_text(rd_kafka_resp_err_t err) { return "Meta data fetch error: " + error_code_text(err); }
std::string set_offset_error_text(rd_kafka_resp_err_t err) {
  return "Set partition offset error: " + error_code_text(err);
}
// Unlike the other texts, this one carries only librdkafka's description and no code name.
std::string subscription_error_text(rd_kafka_resp_err_t err) {
  return fmt::format("Subscription error: {}", rd_kafka_err2str(err));
}
std::string production_error_text(rd_kafka_resp_err_t err) {
  return "Message production error: " + error_code_text(err);
}

}  // namespace orvane
