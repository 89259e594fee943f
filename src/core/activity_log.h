/*
 * Declares the activity-log event and the helpers that fill and send one. A success report and an
 * error report share one shape and differ in level, message wording and details.
 */
#pragma once
// Reports of command outcomes to the page's activity log ("kafka-backend-log").
#include <chrono>
#include <optional>
#include <string>
#include <string_view>

#include "core/event_sink.h"

namespace orvane {

using Clock = std::chrono::steady_clock;

// One activity-log entry; to_json writes its keys in camelCase, with unset optionals as null.
struct BackendLogEvent {
  std::string level;
  std::string message;
  std::string category = "api";
  std::optional<std::string> clusterId;
  std::optional<std::string> details;
  std::optional<uint64_t> durationMs;

  Json to_json() const;
};

void emit_log(EventSink* app, const BackendLogEvent& event);
// Sends level "info" with "<operation> completed"; details is optional extra text.
void log_api_success(EventSink* app, std::string_view operation, std::optional<std::string> cluster_id,
                     std::optional<std::string> details, std::chrono::nanoseconds duration);
// Sends level "error" with "<operation> failed", with the error text as details.
void log_api_error(EventSink* app, std::string_view operation, std::optional<std::string> cluster_id,
                   std::string error, std::chrono::nanoseconds duration);

// Reports a command's outcome with the elapsed time since `start`.
void log_success_since(EventSink* app, std::string_view operation, std::optional<std::string> cluster_id,
                       std::optional<std::string> details, Clock::time_point start);
void log_error_since(EventSink* app, std::string_view operation, std::optional<std::string> cluster_id,
                     std::string error, Clock::time_point start);

}  // namespace orvane
