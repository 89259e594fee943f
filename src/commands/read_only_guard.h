#pragma once
#include <optional>
#include <string>

#include "core/error.h"

namespace orvane::commands {

// Refuses changes to clusters that are read-only or not in the store.
// Never reported to the activity log.
std::optional<OrvaneError> check_read_only(const std::string& cluster_id);

}  // namespace orvane::commands
