#pragma once
// The failure of a command's body: a kind the page can branch on and a message
// the user reads.
#include <string>
#include <string_view>

#include "core/json.h"

namespace orvane {

enum class ErrorCode {
  ConnectionError,
  NotConnected,
  NotFound,
  AuthError,
  TopicError,
  ConsumerError,
  ConfigError,
  InternalError,
  ReadOnly,
};

std::string_view error_code_text(ErrorCode code);

class OrvaneError {
 public:
  OrvaneError(ErrorCode code, std::string message) : code_(code), message_(std::move(message)) {}

  static OrvaneError not_connected(std::string_view cluster_id);
  static OrvaneError not_found(std::string_view what, std::string_view id);
  static OrvaneError read_only(std::string_view cluster_id);

  ErrorCode code() const { return code_; }
  // The text form: the message alone.
  const std::string& message() const { return message_; }
  // The failure object: {"code": ..., "message": ...}.
  Json to_json() const;

 private:
  ErrorCode code_;
  std::string message_;
};

}  // namespace orvane
