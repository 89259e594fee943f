#pragma once
// Strict JSON for records read from outside: keys keep their order, a key given
// twice is kept twice (so record readers can refuse it), and a byte-order mark
// is refused rather than skipped.
#include <nlohmann/json.hpp>

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "core/result.h"

namespace orvane {

using Json = nlohmann::ordered_json;

struct JsonPos {
  int line = 1;
  int column = 0;
};

// Where each object or array of a parsed text ends, for messages that name a
// line and column.
class JsonPositions {
 public:
  void set(const Json* node, JsonPos pos);
  std::optional<JsonPos> get(const Json* node) const;

 private:
  std::vector<std::pair<const void*, JsonPos>> ends_;
};

struct ParsedJson {
  Json value;
  JsonPositions positions;
};

// Parses one JSON text. Errors name the line and column.
Result<ParsedJson> parse_json_strict(std::string_view text, int max_depth = 512);

// Compact text, keys in their stored order, no white space.
std::string to_compact(const Json& j);
// Pretty text with a two-space indent and no final line break.
std::string to_pretty(const Json& j);

// Appends a member to an object without replacing an existing one of the same key.
void append_member(Json& object, std::string key, Json value);

// A short name of a value's kind for messages ("a string", "null", ...).
std::string json_kind(const Json& j);

bool is_valid_utf8(std::string_view s);

}  // namespace orvane
