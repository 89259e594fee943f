/*
 * A strict JSON reader and helpers around the library Json type. Parser requires the whole text to
 * be valid UTF-8, parses it by recursive descent with a depth limit and line and column error
 * messages, and notes where each object or array ends. Those end positions are gathered in opening
 * order while parsing, then attached to the finished tree by a pre-order walk and kept in
 * JsonPositions. Object members go in through append_member, so repeated keys survive in their
 * order. The file also describes values for messages and dumps compact or indented text.
 */
#include "core/json.h"

#include <fmt/format.h>

#include <charconv>
#include <cmath>
#include <cstring>
#include <functional>

namespace orvane {

// Keyed by the container's own storage, which stays put when the value moves.
static const void* storage_of(const Json* node) {
  if (node->is_object()) return &node->get_ref<const Json::object_t&>();
  if (node->is_array()) return &node->get_ref<const Json::array_t&>();
  // A scalar falls back to the node's own address, which changes if the value moves; the parser
  // records only containers.
  return node;
}

// Appends without looking for an existing entry; get returns the first match, so a second set for
// the same node is never seen.
void JsonPositions::set(const Json* node, JsonPos pos) { ends_.emplace_back(storage_of(node), pos); }

// A linear scan over every recorded entry, so each lookup costs time in proportion to the number
// of containers.
std::optional<JsonPos> JsonPositions::get(const Json* node) const {
  const void* key = storage_of(node);
  for (auto& [n, p] : ends_)
    if (n == key) return p;
  return std::nullopt;
}

void append_member(Json& object, std::string key, Json value) {
  // A value that is not an object is replaced by an empty object first, discarding whatever it
  // held.
  if (!object.is_object()) object = Json::object();
  auto& map = object.get_ref<Json::object_t&>();
  // ordered_map is a vector of pairs; appending directly keeps duplicates.
  using Base = std::vector<std::pair<const std::string, Json>>;
  static_cast<Base&>(map).emplace_back(std::move(key), std::move(value));
}

// Short value descriptions for error messages, e.g. 5 gives integer `5` and "x" gives string "x";
// arrays and objects give only their kind.
std::string json_kind(const Json& j) {
  switch (j.type()) {
    case Json::value_t::null: return "null";
    case Json::value_t::boolean: return fmt::format("boolean `{}`", j.get<bool>());
    case Json::value_t::number_integer: return fmt::format("integer `{}`", j.get<int64_t>());
    case Json::value_t::number_unsigned: return fmt::format("integer `{}`", j.get<uint64_t>());
    case Json::value_t::number_float: return fmt::format("floating point `{}`", j.get<double>());
    case Json::value_t::string: return fmt::format("string \"{}\"", j.get_ref<const std::string&>());
    case Json::value_t::array: return "a sequence";
    case Json::value_t::object: return "a map";
    default: return "a value";
  }
}

// Accepts only well-formed UTF-8: lead bytes C0, C1 and above F4 are rejected, as are overlong
// forms, encoded surrogates and code points above U+10FFFF; E0 80 80 decodes to 0, below 0x800, so
// it fails.
bool is_valid_utf8(std::string_view s) {
  const auto* p = reinterpret_cast<const unsigned char*>(s.data());
  size_t n = s.size(), i = 0;
  while (i < n) {
    // Exported files reach this as one long call text, mostly ASCII.
    while (i + 8 <= n) {
      uint64_t word;
      std::memcpy(&word, p + i, 8);
      // If any of the eight bytes has its high bit set, the fast path stops and byte-by-byte
      // checks resume at the same index.
      if (word & 0x8080808080808080ull) break;
      i += 8;
    }
    if (i >= n) break;
    unsigned char c = p[i];
    if (c < 0x80) { ++i; continue; }
    size_t len;
    uint32_t cp;
    if (c >= 0xC2 && c <= 0xDF) { len = 2; cp = c & 0x1F; }
    else if (c >= 0xE0 && c <= 0xEF) { len = 3; cp = c & 0x0F; }
    else if (c >= 0xF0 && c <= 0xF4) { len = 4; cp = c & 0x07; }
    else return false;
    // A sequence cut off by the end of the text fails.
    if (i + len > n) return false;
    for (size_t k = 1; k < len; ++k) {
      if ((p[i + k] & 0xC0) != 0x80) return false;
      cp = (cp << 6) | (p[i + k] & 0x3F);
    }
    if ((len == 3 && (cp < 0x800 || (cp >= 0xD800 && cp <= 0xDFFF))) || (len == 4 && (cp < 0x10000 || cp > 0x10FFFF)))
      return false;
    i += len;
  }
  return true;
}

namespace {

class Parser {
 public:
  Parser(std::string_view text, int max_depth) : s_(text), max_depth_(max_depth) {}

  Result<ParsedJson> run() {
    ParsedJson out;
    // A leading byte-order mark is refused, not skipped.
    if (s_.size() >= 3 && s_.substr(0, 3) == "\xEF\xBB\xBF") return error("unexpected byte-order mark");
    if (!is_valid_utf8(s_)) return error("invalid UTF-8");
    skip_ws();
    // On failure err_ already holds the message set by set_error.
    if (!parse_value(out.value, 0)) return fail(err_);
    skip_ws();
    if (i_ != s_.size()) return error("trailing characters");
    // Pre-order walk pairs each container with the end recorded while parsing.
    size_t k = 0;
    // Each container's slot in ends_ is reserved when it opens, before its children, so ends_ is
    // in pre-order, the order this walk visits containers; items() also visits repeated members,
    // keeping the counts aligned.
    std::function<void(const Json&)> walk = [&](const Json& j) {
      if (j.is_object()) {
        // The guard only keeps k from running past ends_.
        if (k < ends_.size()) out.positions.set(&j, ends_[k]);
        ++k;
        for (auto& [key, v] : j.items()) walk(v);
      } else if (j.is_array()) {
        if (k < ends_.size()) out.positions.set(&j, ends_[k]);
        ++k;
        for (auto& v : j) walk(v);
      }
    };
    walk(out.value);
    return out;
  }

 private:
  std::string_view s_;
  size_t i_ = 0;
  int line_ = 1;
  size_t line_start_ = 0;
  int max_depth_;
  std::string err_;
  std::vector<JsonPos> ends_;

  JsonPos pos() const { return {line_, static_cast<int>(i_ - line_start_)}; }

  Unexpected<std::string> error(std::string_view what) {
    // Inside the text the column is 1-based; at end of input nothing is added, so "[1," reports
    // column 3.
    err_ = fmt::format("{} at line {} column {}", what, line_, i_ - line_start_ + (i_ < s_.size() ? 1 : 0));
    return {err_};
  }
  bool set_error(std::string_view what) {
    error(what);
    return false;
  }

  void skip_ws() {
    while (i_ < s_.size()) {
      char c = s_[i_];
      // Only a newline starts a new line, so a "\r\n" pair counts once.
      if (c == '\n') { ++i_; ++line_; line_start_ = i_; }
      else if (c == ' ' || c == '\t' || c == '\r') ++i_;
      else break;
    }
  }

  bool literal(std::string_view word) {
    // out was already set by the caller; on a mismatch such as "tru" the whole parse fails anyway.
    if (s_.substr(i_, word.size()) != word) return set_error("expected value");
    i_ += word.size();
    return true;
  }

  // Only objects and arrays raise the depth, so with max_depth 1 "[1]" parses while "[[1]]" fails
  // with recursion limit exceeded.
  bool parse_value(Json& out, int depth) {
    if (i_ >= s_.size()) return set_error("EOF while parsing a value");
    char c = s_[i_];
    switch (c) {
      case '{': return parse_object(out, depth + 1);
      case '[': return parse_array(out, depth + 1);
      case '"': {
        std::string str;
        if (!parse_string(str)) return false;
        out = std::move(str);
        return true;
      }
      case 't': out = true; return literal("true");
      case 'f': out = false; return literal("false");
      case 'n': out = nullptr; return literal("null");
      default:
        if (c == '-' || (c >= '0' && c <= '9')) return parse_number(out);
        return set_error("expected value");
    }
  }

  bool parse_object(Json& out, int depth) {
    if (depth > max_depth_) return set_error("recursion limit exceeded");
    // The slot is taken at the opening brace and filled at the close; that order is what the
    // pre-order walk in run depends on.
    size_t slot = ends_.size();
    ends_.emplace_back();
    ++i_;
    out = Json::object();
    skip_ws();
    if (i_ < s_.size() && s_[i_] == '}') {
      ++i_;
      ends_[slot] = pos();
      return true;
    }
    for (;;) {
      skip_ws();
      if (i_ >= s_.size()) return set_error("EOF while parsing an object");
      // A trailing comma such as {"a":1,} fails here, because '}' is not a key.
      if (s_[i_] != '"') return set_error("key must be a string");
      std::string key;
      if (!parse_string(key)) return false;
      skip_ws();
      if (i_ >= s_.size() || s_[i_] != ':') return set_error("expected `:`");
      ++i_;
      skip_ws();
      Json value;
      if (!parse_value(value, depth)) return false;
      append_member(out, std::move(key), std::move(value));
      skip_ws();
      if (i_ >= s_.size()) return set_error("EOF while parsing an object");
      if (s_[i_] == ',') { ++i_; continue; }
      if (s_[i_] == '}') { ++i_; break; }
      return set_error("expected `,` or `}`");
    }
    ends_[slot] = pos();
    return true;
  }

  bool parse_array(Json& out, int depth) {
    if (depth > max_depth_) return set_error("recursion limit exceeded");
    size_t slot = ends_.size();
    ends_.emplace_back();
    ++i_;
    out = Json::array();
    skip_ws();
    if (i_ < s_.size() && s_[i_] == ']') {
      ++i_;
      ends_[slot] = pos();
      return true;
    }
    for (;;) {
      skip_ws();
      Json value;
      // A trailing comma such as [1,] fails in parse_value with expected value.
      if (!parse_value(value, depth)) return false;
      out.push_back(std::move(value));
      skip_ws();
      if (i_ >= s_.size()) return set_error("EOF while parsing a list");
      if (s_[i_] == ',') { ++i_; continue; }
      if (s_[i_] == ']') { ++i_; break; }
      return set_error("expected `,` or `]`");
    }
    ends_[slot] = pos();
    return true;
  }

  static int hex(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
  }

  bool read_u16(uint32_t& v) {
    if (i_ + 4 > s_.size()) return set_error("EOF while parsing a string");
    v = 0;
    for (int k = 0; k < 4; ++k) {
      int h = hex(s_[i_ + k]);
      if (h < 0) return set_error("invalid escape");
      v = (v << 4) | static_cast<uint32_t>(h);
    }
    i_ += 4;
    return true;
  }

  // Takes code points up to U+10FFFF, as parse_string produces; 0x1F600 gives four bytes.
  static void put_utf8(std::string& out, uint32_t cp) {
    if (cp < 0x80) out += static_cast<char>(cp);
    else if (cp < 0x800) { out += static_cast<char>(0xC0 | (cp >> 6)); out += static_cast<char>(0x80 | (cp & 0x3F)); }
    else if (cp < 0x10000) {
      out += static_cast<char>(0xE0 | (cp >> 12));
      out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
      out += static_cast<char>(0x80 | (cp & 0x3F));
    } else {
      out += static_cast<char>(0xF0 | (cp >> 18));
      out += static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
      out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
      out += static_cast<char>(0x80 | (cp & 0x3F));
    }
  }

  bool parse_string(std::string& out) {
    ++i_;  // opening quote
    for (;;) {
      if (i_ >= s_.size()) return set_error("EOF while parsing a string");
      char c = s_[i_];
      if (c == '"') { ++i_; return true; }
      // Raw bytes below 0x20 must be escaped; multi-byte characters pass through as they are,
      // having been checked by is_valid_utf8.
      if (static_cast<unsigned char>(c) < 0x20) return set_error("control character while parsing a string");
      if (c != '\\') {
        // Plain characters are copied a run at a time.
        size_t end = i_ + 1;
        while (end < s_.size() && s_[end] != '"' && s_[end] != '\\' && static_cast<unsigned char>(s_[end]) >= 0x20) ++end;
        out.append(s_.data() + i_, end - i_);
        i_ = end;
        continue;
      }
      ++i_;
      if (i_ >= s_.size()) return set_error("EOF while parsing a string");
      char e = s_[i_++];
      switch (e) {
        case '"': out += '"'; break;
        case '\\': out += '\\'; break;
        case '/': out += '/'; break;
        case 'b': out += '\b'; break;
        case 'f': out += '\f'; break;
        case 'n': out += '\n'; break;
        case 'r': out += '\r'; break;
        case 't': out += '\t'; break;
        case 'u': {
          uint32_t cp;
          if (!read_u16(cp)) return false;
          if (cp >= 0xD800 && cp <= 0xDBFF) {
            uint32_t lo;
            if (s_.substr(i_, 2) != "\\u") return set_error("lone leading surrogate in hex escape");
            i_ += 2;
            if (!read_u16(lo)) return false;
            if (lo < 0xDC00 || lo > 0xDFFF) return set_error("lone leading surrogate in hex escape");
            cp = 0x10000 + ((cp - 0xD800) << 10) + (lo - 0xDC00);
          } else if (cp >= 0xDC00 && cp <= 0xDFFF) {
            return set_error("lone trailing surrogate in hex escape");
          }
          put_utf8(out, cp);
          break;
        }
        default: return set_error("invalid escape");
      }
    }
  }

  // The grammar allows an optional minus, then a single 0 or digits not starting with 0, then an
  // optional fraction and exponent each needing a digit; for "01" only the 0 is read, and the
  // caller reports the 1.
  bool parse_number(Json& out) {
    size_t start = i_;
    if (s_[i_] == '-') ++i_;
    if (i_ >= s_.size() || !(s_[i_] >= '0' && s_[i_] <= '9')) return set_error("invalid number");
    if (s_[i_] == '0') ++i_;
    else while (i_ < s_.size() && s_[i_] >= '0' && s_[i_] <= '9') ++i_;
    bool integral = true;
    if (i_ < s_.size() && s_[i_] == '.') {
      integral = false;
      ++i_;
      if (i_ >= s_.size() || !(s_[i_] >= '0' && s_[i_] <= '9')) return set_error("invalid number");
      while (i_ < s_.size() && s_[i_] >= '0' && s_[i_] <= '9') ++i_;
    }
    if (i_ < s_.size() && (s_[i_] == 'e' || s_[i_] == 'E')) {
      integral = false;
      ++i_;
      if (i_ < s_.size() && (s_[i_] == '+' || s_[i_] == '-')) ++i_;
      if (i_ >= s_.size() || !(s_[i_] >= '0' && s_[i_] <= '9')) return set_error("invalid number");
      while (i_ < s_.size() && s_[i_] >= '0' && s_[i_] <= '9') ++i_;
    }
    std::string_view text = s_.substr(start, i_ - start);
    // A negative integer goes to int64 and any other integer to uint64; if from_chars overflows,
    // e.g. on 18446744073709551616, the value falls through to a double.
    if (integral) {
      if (text[0] == '-') {
        int64_t v;
        auto r = std::from_chars(text.data(), text.data() + text.size(), v);
        if (r.ec == std::errc()) { out = v; return true; }
      } else {
        uint64_t v;
        auto r = std::from_chars(text.data(), text.data() + text.size(), v);
        if (r.ec == std::errc()) { out = v; return true; }
      }
    }
    double d = std::strtod(std::string(text).c_str(), nullptr);
    // Text such as 1e400 gives an infinite double and is refused.
    if (!std::isfinite(d)) return set_error("number out of range");
    out = d;
    return true;
  }
};

}  // namespace

// max_depth limits nesting of objects and arrays only; scalars add no depth.
Result<ParsedJson> parse_json_strict(std::string_view text, int max_depth) {
  return Parser(text, max_depth).run();
}

// An indent of -1 gives single-line text; invalid UTF-8 inside strings is replaced instead of
// making dump throw.
std::string to_compact(const Json& j) { return j.dump(-1, ' ', false, Json::error_handler_t::replace); }

std::string to_pretty(const Json& j) { return j.dump(2, ' ', false, Json::error_handler_t::replace); }

}  // namespace orvane
