#pragma once
// The application handle through which bodies send events to every window.
#include <string>
#include <string_view>

#include "core/json.h"

namespace orvane {

class EventSink {
 public:
  virtual ~EventSink() = default;
  // Never throws; a failure to deliver is dropped by the implementation.
  virtual void emit(std::string_view event, const Json& payload) = 0;
  // The payload already written as compact JSON text, for events built
  // without a JSON tree (message batches). A sink that sends text should
  // override this and pass the text on as it is.
  virtual void emit_raw(std::string_view event, std::string json_text) {
    Json payload = Json::parse(json_text, nullptr, false);
    if (!payload.is_discarded()) emit(event, payload);
  }
};

}  // namespace orvane
