#pragma once
#include <chrono>
#include <cstdint>
#include <string>

namespace orvane {

// RFC 3339 in UTC with "+00:00" and 0, 3, 6 or 9 fraction digits, as few as
// the time needs.
std::string format_rfc3339_utc(std::chrono::system_clock::time_point t);
std::string now_rfc3339();

// Whole milliseconds, the remainder dropped.
uint64_t whole_millis(std::chrono::nanoseconds d);

}  // namespace orvane
