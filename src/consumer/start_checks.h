#pragma once
// Checks of what the page asks a new consumer for: the topic name and a start
// time given as RFC 3339 text.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "core/result.h"

namespace orvane {

// Nothing when the name is a valid topic name, else why not.
std::optional<std::string> validate_topic_name(std::string_view name);

// An RFC 3339 date and time with its offset ("Z" or +hh:mm), as milliseconds
// since the Unix epoch in UTC (negative before 1970). The separator may also be
// "t" or a blank, a second of 60 is a leap second, fraction digits beyond nine
// are ignored. The error is the parser's reason, e.g. "trailing input".
Result<int64_t> parse_rfc3339_millis(std::string_view text);

}  // namespace orvane
