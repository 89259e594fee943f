#pragma once
#include <string_view>

#include "app/command_env.h"

namespace orvane {

// Starts the command's task and returns true for one of the 25 names; returns
// false, dropping the call, for any other name.
bool dispatch_command(const CommandEnv& env, std::string_view name, Json args, Reply reply);

// The arguments of a call, given as the page's JSON text. Text the strict reader
// refuses (a lone surrogate, too deep, not JSON) gives the refusal the page gets.
Result<Json> read_call_args(std::string_view command, std::string_view text);

// True when `name` is one of the 25 command names.
bool is_command_name(std::string_view name);

}  // namespace orvane
