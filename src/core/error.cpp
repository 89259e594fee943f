/*
 * Maps error kinds to the uppercase code strings the page branches on, builds the common error
 * messages, and writes an error as an object of code and message.
 */
#include "core/error.h"

#include <fmt/format.h>

namespace orvane {

// Every enumerator has its own case; the trailing return covers a value cast from an integer
// outside the enum.
std::string_view error_code_text(ErrorCode code) {
  switch (code) {
    case ErrorCode::ConnectionError: return "CONNECTION_ERROR";
    case ErrorCode::NotConnected: return "NOT_CONNECTED";
    case ErrorCode::NotFound: return "NOT_FOUND";
    case ErrorCode::AuthError: return "AUTH_ERROR";
    case ErrorCode::TopicError: return "TOPIC_ERROR";
    case ErrorCode::ConsumerError: return "CONSUMER_ERROR";
    case ErrorCode::ConfigError: return "CONFIG_ERROR";
    case ErrorCode::InternalError: return "INTERNAL_ERROR";
    case ErrorCode::ReadOnly: return "READ_ONLY";
  }
  return "INTERNAL_ERROR";
}

// For example, not_connected("c1") gives "Cluster not connected: c1".
OrvaneError OrvaneError::not_connected(std::string_view cluster_id) {
  return {ErrorCode::NotConnected, fmt::format("Cluster not connected: {}", cluster_id)};
}

OrvaneError OrvaneError::not_found(std::string_view what, std::string_view id) {
  return {ErrorCode::NotFound, fmt::format("{} not found: {}", what, id)};
}

OrvaneError OrvaneError::read_only(std::string_view cluster_id) {
  return {ErrorCode::ReadOnly, fmt::format("Cluster is in read-only mode: {}", cluster_id)};
}

// The code string is copied because the table returns views.
Json OrvaneError::to_json() const {
  Json j = Json::object();
  j["code"] = std::string(error_code_text(code_));
  j["message"] = message_;
  return j;
}

}  // namespace orvane
