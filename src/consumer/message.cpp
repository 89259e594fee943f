/*
 * Turns a librdkafka message view into a KafkaMessage and writes it as JSON text. Key, value and
 * header bytes that are valid UTF-8 stay as text; other bytes become Base64. The value is also
 * classified as a JSON document, by a leading-character check and then a parse, and is cut to
 * kMaxValueBytes. Times become RFC 3339 UTC text computed by hand, and append_message_json emits
 * the fields in a fixed order for the batch payload.
 */
#include "consumer/message.h"

#include <simdjson.h>

#include <chrono>
#include <cstring>

#include "core/json.h"
#include "core/json_writer.h"
#include "core/time_util.h"

namespace orvane {

namespace {

bool valid_utf8(std::string_view s) { return simdjson::validate_utf8(s.data(), s.size()); }

// Decodes one UTF-8 character at `i` (the text is valid UTF-8).
uint32_t decode_at(std::string_view s, size_t i, size_t& len) {
  // The lead byte alone picks the length: for the bytes C2 A0 it is below E0, giving (2 << 6) |
  // 0x20 = U+00A0, which unicode_space counts as space.
  auto c = static_cast<unsigned char>(s[i]);
  if (c < 0x80) { len = 1; return c; }
  if (c < 0xE0) { len = 2; return ((c & 0x1F) << 6) | (s[i + 1] & 0x3F); }
  if (c < 0xF0) { len = 3; return ((c & 0x0F) << 12) | ((s[i + 1] & 0x3F) << 6) | (s[i + 2] & 0x3F); }
  len = 4;
  return ((c & 0x07) << 18) | ((s[i + 1] & 0x3F) << 12) | ((s[i + 2] & 0x3F) << 6) | (s[i + 3] & 0x3F);
}

bool unicode_space(uint32_t cp) {
  return (cp >= 0x09 && cp <= 0x0D) || cp == 0x20 || cp == 0x85 || cp == 0xA0 || cp == 0x1680 ||
         (cp >= 0x2000 && cp <= 0x200A) || cp == 0x2028 || cp == 0x2029 || cp == 0x202F || cp == 0x205F ||
         cp == 0x3000;
}

// The first character after leading Unicode white space, or 0.
uint32_t first_non_space(std::string_view s) {
  size_t i = 0;
  while (i < s.size()) {
    size_t len;
    uint32_t cp = decode_at(s, i, len);
    if (!unicode_space(cp)) return cp;
    i += len;
  }
  // Empty or all-space text gives 0, which is_json_document then rejects as neither { nor [.
  return 0;
}

TimestampType to_type(MessageView::TsType t) {
  return t == MessageView::TsType::LogAppendTime ? TimestampType::LogAppendTime : TimestampType::CreateTime;
}

// The RFC 3339 text of a Kafka time; the same text format_rfc3339_utc gives,
// written by hand because every consumed message needs one.
std::string format_millis(int64_t ms) {
  // Years 1 to 9999 only; anything else has no RFC 3339 form.
  constexpr int64_t kMin = -62135596800000LL, kMax = 253402300799999LL;
  if (ms < kMin || ms > kMax) return "1970-01-01T00:00:00+00:00";
  // Floor division: -1 ms gives day -1 and in_day 86399999, so the text is
  // 1969-12-31T23:59:59.999.
  int64_t days = ms >= 0 ? ms / 86400000 : -((-ms + 86399999) / 86400000);
  int64_t in_day = ms - days * 86400000;
  // Civil date from days since 1970-01-01 (proleptic Gregorian).
  int64_t z = days + 719468;
  int64_t era = (z >= 0 ? z : z - 146096) / 146097;
  int64_t doe = z - era * 146097;
  int64_t yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
  int64_t doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
  int64_t mp = (5 * doy + 2) / 153;
  int64_t day = doy - (153 * mp + 2) / 5 + 1;
  int64_t month = mp < 10 ? mp + 3 : mp - 9;
  int64_t year = yoe + era * 400 + (month <= 2);

  char buf[32];
  auto put = [&](int at, int64_t v, int width) {
    for (int i = width - 1; i >= 0; --i, v /= 10) buf[at + i] = static_cast<char>('0' + v % 10);
  };
  put(0, year, 4);
  buf[4] = '-';
  put(5, month, 2);
  buf[7] = '-';
  put(8, day, 2);
  buf[10] = 'T';
  put(11, in_day / 3600000, 2);
  buf[13] = ':';
  put(14, in_day / 60000 % 60, 2);
  buf[16] = ':';
  put(17, in_day / 1000 % 60, 2);
  int len = 19;
  // Milliseconds are written only when nonzero: 1500 ms ends in 00:00:01.500, while 1000 ms ends
  // in 00:00:01.
  if (int64_t frac = in_day % 1000) {
    buf[len] = '.';
    put(len + 1, frac, 3);
    len += 4;
  }
  std::memcpy(buf + len, "+00:00", 6);
  return std::string(buf, len + 6);
}

std::string text_or_base64(std::string_view bytes, MessageFormat& format) {
  if (valid_utf8(bytes)) {
    format = MessageFormat::Text;
    return std::string(bytes);
  }
  format = MessageFormat::Binary;
  return base64_encode(bytes);
}

}  // namespace

bool is_json_document(std::string_view text) {
  uint32_t first = first_non_space(text);
  if (first != '{' && first != '[') return false;
  thread_local simdjson::dom::parser parser;
  thread_local bool ready = false;
  if (!ready) {
    // allocate returns a nonzero error code on failure; the first call on each thread reserves 64
    // KiB, and texts larger than the capacity grow it before parsing.
    if (parser.allocate(1 << 16, kMaxJsonDepth)) return false;
    ready = true;
  }
  if (text.size() > parser.capacity() && parser.allocate(text.size(), kMaxJsonDepth)) return false;
  // The true argument lets the parser make its own padded copy of the text when needed.
  auto result = parser.parse(text.data(), text.size(), true);
  auto err = result.error();
  if (!err) return true;
  // Numbers beyond 64 bits are still JSON; the slower reader judges those.
  if (err == simdjson::NUMBER_ERROR)
    return parse_json_strict(text, static_cast<int>(kMaxJsonDepth)).ok();
  return false;
}

KafkaMessage convert_message(const MessageView& m, std::string_view topic) {
  KafkaMessage out;
  out.topic = std::string(topic);
  out.partition = m.partition;
  out.offset = m.offset;
  if (m.key) out.key = text_or_base64(*m.key, out.keyFormat);
  // A present key with no payload counts as a tombstone; a missing key with no payload does not.
  out.isTombstone = m.key.has_value() && !m.payload.has_value();

  std::string_view value = m.payload.value_or(std::string_view());
  if (valid_utf8(value)) {
    out.valueFormat = is_json_document(value) ? MessageFormat::Json : MessageFormat::Text;
    if (value.size() > kMaxValueBytes) {
      size_t cut = kMaxValueBytes;
      while (cut > 0 && (static_cast<unsigned char>(value[cut]) & 0xC0) == 0x80) --cut;
      out.value.assign(value.data(), cut);
      out.valueTruncated = true;
      out.valueOriginalSize = value.size();
    } else {
      out.value.assign(value.data(), value.size());
    }
  } else {
    out.valueFormat = MessageFormat::Binary;
    // Encode only what survives the cut, but report the whole length.
    size_t whole = base64_length(value.size());
    if (whole > kMaxValueBytes) {
      // Base64 turns each 3 bytes into 4 characters, so 10240 / 4 * 3 = 7680 input bytes encode to
      // exactly 10240 characters; valueOriginalSize holds the whole encoded length, not the raw
      // byte count.
      out.value = base64_encode(value.substr(0, kMaxValueBytes / 4 * 3));
      out.valueTruncated = true;
      out.valueOriginalSize = whole;
    } else {
      out.value = base64_encode(value);
    }
  }

  out.headers.reserve(m.headers.size());
  for (auto& h : m.headers) {
    MessageHeader header;
    MessageFormat ignored;
    // A name that is not UTF-8 would break the batch's JSON: it travels as Base64.
    header.key = text_or_base64(h.name, ignored);
    if (h.value) header.value = text_or_base64(*h.value, ignored);
    out.headers.push_back(std::move(header));
  }

  if (m.timestampMs == -1 || m.timestampType == MessageView::TsType::NotAvailable) {
    // Without a broker time, the time of conversion is used and reported as CREATE_TIME.
    out.timestamp = now_rfc3339();
    out.timestampType = TimestampType::CreateTime;
  } else {
    out.timestamp = format_millis(m.timestampMs);
    out.timestampType = to_type(m.timestampType);
  }
  return out;
}

std::string_view message_format_text(MessageFormat f) {
  switch (f) {
    case MessageFormat::Json: return "json";
    case MessageFormat::Text: return "text";
    case MessageFormat::Binary: return "binary";
  }
  // Reached only for a value outside the three enumerators.
  return "text";
}

std::string_view timestamp_type_text(TimestampType t) {
  return t == TimestampType::LogAppendTime ? "LOG_APPEND_TIME" : "CREATE_TIME";
}

void append_message_json(std::string& out, const KafkaMessage& m) {
  out += "{\"topic\":";
  append_json_string(out, m.topic);
  out += ",\"partition\":";
  append_json_int(out, m.partition);
  out += ",\"offset\":";
  append_json_int(out, m.offset);
  out += ",\"timestamp\":";
  append_json_string(out, m.timestamp);
  out += ",\"timestampType\":\"";
  out += timestamp_type_text(m.timestampType);
  out += '"';
  // An absent key is left out, but keyFormat is always written.
  if (m.key) {
    out += ",\"key\":";
    append_json_string(out, *m.key);
  }
  out += ",\"keyFormat\":\"";
  out += message_format_text(m.keyFormat);
  out += "\",\"value\":";
  append_json_string(out, m.value);
  out += ",\"valueFormat\":\"";
  out += message_format_text(m.valueFormat);
  out += "\",\"headers\":[";
  for (size_t i = 0; i < m.headers.size(); ++i) {
    if (i) out += ',';
    out += "{\"key\":";
    append_json_string(out, m.headers[i].key);
    out += ",\"value\":";
    append_json_string(out, m.headers[i].value);
    out += '}';
  }
  out += ']';
  if (m.valueTruncated) {
    out += ",\"valueTruncated\":true,\"valueOriginalSize\":";
    // convert_message sets valueOriginalSize together with valueTruncated, so the dereference
    // finds a value.
    append_json_uint(out, *m.valueOriginalSize);
  }
  if (m.isTombstone) out += ",\"isTombstone\":true";
  out += '}';
}

}  // namespace orvane
