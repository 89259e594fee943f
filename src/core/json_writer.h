#pragma once
// Small writers for hot paths that build JSON text directly.
#include <cstdint>
#include <string>
#include <string_view>

namespace orvane {

// Appends `s` (valid UTF-8) as a JSON string with quotes.
void append_json_string(std::string& out, std::string_view s);
void append_json_int(std::string& out, int64_t v);
void append_json_uint(std::string& out, uint64_t v);

// Standard Base64 with padding.
std::string base64_encode(std::string_view bytes);
size_t base64_length(size_t bytes);

}  // namespace orvane
