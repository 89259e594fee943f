#pragma once
// The application handle through which bodies send events to every window.
#include <string_view>

#include "core/json.h"

namespace orvane {

class EventSink {
 public:
  virtual ~EventSink() = default;
  // Never throws; a failure to deliver is dropped by the implementation.
  virtual void emit(std::string_view event, const Json& payload) = 0;
};

}  // namespace orvane
