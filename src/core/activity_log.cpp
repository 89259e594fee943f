/*
 * Builds "kafka-backend-log" events for command outcomes and sends them through an EventSink. The
 * success and error helpers differ only in level, message suffix and what goes in details, and the
 * _since variants take the elapsed time on the steady clock before passing it on.
 */
#include "core/activity_log.h"

#include <fmt/format.h>

#include "core/time_util.h"

namespace orvane {

// Unset optionals are written as JSON null, so every event carries all six keys.
Json BackendLogEvent::to_json() const {
  Json j = Json::object();
  j["level"] = level;
  j["message"] = message;
  j["category"] = category;
  j["clusterId"] = clusterId ? Json(*clusterId) : Json();
  j["details"] = details ? Json(*details) : Json();
  j["durationMs"] = durationMs ? Json(*durationMs) : Json();
  return j;
}

void emit_log(EventSink* app, const BackendLogEvent& event) {
  // With no sink the report is skipped.
  if (!app) return;
  try {
    app->emit("kafka-backend-log", event.to_json());
  } catch (...) {
    // A report that cannot be sent is dropped; the command goes on.
  }
}

void log_api_success(EventSink* app, std::string_view operation, std::optional<std::string> cluster_id,
                     std::optional<std::string> details, std::chrono::nanoseconds duration) {
  // The duration is turned into milliseconds by whole_millis.
  emit_log(app, BackendLogEvent{"info", fmt::format("{} completed", operation), "api", std::move(cluster_id),
                                std::move(details), whole_millis(duration)});
}

void log_api_error(EventSink* app, std::string_view operation, std::optional<std::string> cluster_id,
                   std::string error, std::chrono::nanoseconds duration) {
  // The error text goes into the details field.
  emit_log(app, BackendLogEvent{"error", fmt::format("{} failed", operation), "api", std::move(cluster_id),
                                std::move(error), whole_millis(duration)});
}

void log_success_since(EventSink* app, std::string_view operation, std::optional<std::string> cluster_id,
                       std::optional<std::string> details, Clock::time_point start) {
  log_api_success(app, operation, std::move(cluster_id), std::move(details), Clock::now() - start);
}

void log_error_since(EventSink* app, std::string_view operation, std::optional<std::string> cluster_id,
                     std::string error, Clock::time_point start) {
  log_api_error(app, operation, std::move(cluster_id), std::move(error), Clock::now() - start);
}

}  // namespace orvane
