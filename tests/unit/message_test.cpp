/*
 * Tests convert_message, which turns a raw message view into a KafkaMessage record, and
 * append_message_json, which writes that record as JSON. The checks cover key order and optional
 * keys, tombstones, base64 for bytes that are not text, JSON detection, cutting values at 10240
 * bytes on character boundaries, timestamp text and its fallbacks, and escaping.
 */
#include <gtest/gtest.h>

#include "consumer/message.h"
#include "core/time_util.h"
#include "support.h"

using namespace orvane;
using orvane::testing::parse;

namespace {

// Fixes partition 2, offset 42 and timestamp 0, so expected JSON differs between tests only in
// key, value and headers.
MessageView view(std::optional<std::string_view> key, std::optional<std::string_view> payload) {
  MessageView v;
  v.partition = 2;
  v.offset = 42;
  v.key = key;
  v.payload = payload;
  v.timestampMs = 0;
  v.timestampType = MessageView::TsType::CreateTime;
  return v;
}

std::string json_of(const KafkaMessage& m) {
  std::string s;
  append_message_json(s, m);
  return s;
}

// Builds depth nested arrays; for example, nested(2) is "[[]]".
std::string nested(int depth) { return std::string(depth, '[') + std::string(depth, ']'); }

}  // namespace

TEST(ConvertMessage, OrdinaryMessageHasTenKeysInOrder) {
  auto v = view("k", R"({"a":1})");
  // A header without a value is written with an empty string value.
  v.headers = {{"h", "1"}, {"empty", std::nullopt}};
  auto m = convert_message(v, "orders");
  EXPECT_EQ(json_of(m),
            R"({"topic":"orders","partition":2,"offset":42,"timestamp":"1970-01-01T00:00:00+00:00","timestampType":"CREATE_TIME",)"
            R"("key":"k","keyFormat":"text","value":"{\"a\":1}","valueFormat":"json","headers":[{"key":"h","value":"1"},{"key":"empty","value":""}]})");
  EXPECT_TRUE(parse(json_of(m)).is_object());
}

TEST(ConvertMessage, KeysTombstonesAndBinary) {
  // A key with no payload is a tombstone, with an empty text value and isTombstone in the JSON.
  auto tomb = convert_message(view("k", std::nullopt), "t");
  EXPECT_TRUE(tomb.isTombstone);
  EXPECT_EQ(tomb.value, "");
  EXPECT_EQ(tomb.valueFormat, MessageFormat::Text);
  EXPECT_NE(json_of(tomb).find(R"("isTombstone":true)"), std::string::npos);

  // With neither key nor payload the message is not a tombstone; the key is left out of the JSON,
  // and headers are still written as an empty array.
  auto bare = convert_message(view(std::nullopt, std::nullopt), "t");
  EXPECT_FALSE(bare.key);
  EXPECT_FALSE(bare.isTombstone);
  auto bare_json = json_of(bare);
  EXPECT_EQ(bare_json.find("\"key\":"), std::string::npos);
  EXPECT_EQ(bare_json.find("isTombstone"), std::string::npos);
  EXPECT_NE(bare_json.find(R"("headers":[])"), std::string::npos);

  auto empty_key = convert_message(view("", "v"), "t");
  EXPECT_EQ(empty_key.key, "");

  // Bytes that are not valid UTF-8 are base64-encoded and marked binary: two bytes give "//4=" and
  // three give "AAGA".
  auto binary = convert_message(view(std::string_view("\xFF\xFE", 2), std::string_view("\x00\x01\x80", 3)), "t");
  EXPECT_EQ(binary.key, "//4=");
  EXPECT_EQ(binary.keyFormat, MessageFormat::Binary);
  EXPECT_EQ(binary.value, "AAGA");
  EXPECT_EQ(binary.valueFormat, MessageFormat::Binary);
}

TEST(ConvertMessage, JsonTest) {
  struct Case {
    std::string value;
    MessageFormat format;
  } cases[] = {
      {"  {\"a\": [1, 2]}\n", MessageFormat::Json},
      {"[]", MessageFormat::Json},
      {"{", MessageFormat::Text},
      {"[1, 2", MessageFormat::Text},
      {"42", MessageFormat::Text},
      {"true", MessageFormat::Text},
      {"\"{}\"", MessageFormat::Text},
      {"\xC2\xA0{}", MessageFormat::Text},
      {"{} {}", MessageFormat::Text},
      {"{\"a\":1,}", MessageFormat::Text},
      {"[123456789012345678901234567890]", MessageFormat::Json},
      {"[1e400]", MessageFormat::Text},
      {nested(127), MessageFormat::Json},
      {nested(128), MessageFormat::Text},
      {"", MessageFormat::Text},
  };
  // Only an object or an array, optionally padded with whitespace, counts as JSON; scalars, a
  // quoted string, trailing data, a trailing comma, a leading non-ASCII character, a number beyond
  // double range and empty text stay text. A huge integer inside an array is fine, and nesting is
  // accepted up to depth 127 but not 128.
  for (auto& c : cases)
    EXPECT_EQ(convert_message(view(std::nullopt, c.value), "t").valueFormat, c.format) << c.value.substr(0, 40);
}

TEST(ConvertMessage, CutsOnCharacterBoundaries) {
  // Exactly 10240 bytes is kept whole, and no valueOriginalSize key is written.
  std::string exact(10240, 'a');
  auto whole = convert_message(view(std::nullopt, exact), "t");
  EXPECT_FALSE(whole.valueTruncated);
  EXPECT_EQ(json_of(whole).find("valueOriginalSize"), std::string::npos);

  std::string over = exact + "b";
  // One byte over is cut to 10240, and the original 10241 is reported.
  auto cut = convert_message(view(std::nullopt, over), "t");
  EXPECT_EQ(cut.value.size(), 10240u);
  EXPECT_EQ(cut.valueOriginalSize, 10241u);

  std::string straddle = std::string(10239, 'a') + "\xE2\x82\xAC";  // euro sign at 10239..10241
  auto cut3 = convert_message(view(std::nullopt, straddle), "t");
  // Keeping 10240 bytes would split the three-byte character, so the cut backs off to 10239 while
  // the original size reads 10242.
  EXPECT_EQ(cut3.value.size(), 10239u);
  EXPECT_EQ(cut3.valueOriginalSize, 10242u);

  std::string big_json = "[";
  while (big_json.size() < 20000) big_json += "12345,";
  big_json += "0]";
  // A cut JSON value keeps its Json format, and the two truncation keys come last in the record.
  auto cut_json = convert_message(view(std::nullopt, big_json), "t");
  EXPECT_TRUE(cut_json.valueTruncated);
  EXPECT_EQ(cut_json.valueFormat, MessageFormat::Json);
  auto text = json_of(cut_json);
  EXPECT_NE(text.find(R"("valueTruncated":true,"valueOriginalSize":)" + std::to_string(big_json.size()) + "}"),
            std::string::npos);

  // 7680 bytes encode to exactly 10240 base64 characters (7680 / 3 × 4), so nothing is cut. One
  // more byte needs 10244 characters, which are cut back to the same 10240, and valueOriginalSize
  // reports that encoded length rather than 7681.
  std::string bin7680(7680, '\xFF');
  auto b1 = convert_message(view(std::nullopt, bin7680), "t");
  EXPECT_EQ(b1.value.size(), 10240u);
  EXPECT_FALSE(b1.valueTruncated);
  auto b2 = convert_message(view(std::nullopt, bin7680 + "\xFF"), "t");
  EXPECT_EQ(b2.value.size(), 10240u);
  EXPECT_EQ(b2.value, b1.value);
  EXPECT_EQ(b2.valueOriginalSize, 10244u);
}

TEST(ConvertMessage, HeadersThatAreNotText) {
  auto v = view(std::nullopt, "v");
  // Key and value are encoded separately: a lone 0xFF byte and a broken two-byte sequence both
  // become base64, while the plain header stays text.
  v.headers = {{std::string_view("\xFF", 1), std::string_view("\xC3\x28", 2)}, {"plain", "ok"}};
  auto m = convert_message(v, "t");
  EXPECT_EQ(m.headers[0].key, "/w==");
  EXPECT_EQ(m.headers[0].value, "wyg=");
  EXPECT_EQ(m.headers[1].value, "ok");
  EXPECT_TRUE(parse(json_of(m)).is_object());
}

TEST(ConvertMessage, Times) {
  auto v = view(std::nullopt, "v");
  // 86400123 ms is one day plus 123 ms after the epoch, so the text shows the next day with .123,
  // and the log-append type is kept.
  v.timestampMs = 86400123;
  v.timestampType = MessageView::TsType::LogAppendTime;
  auto m = convert_message(v, "t");
  EXPECT_EQ(m.timestamp, "1970-01-02T00:00:00.123+00:00");
  EXPECT_EQ(m.timestampType, TimestampType::LogAppendTime);
  // -1 gives the current time (hence the "20" prefix), and the type becomes create time.
  v.timestampMs = -1;
  auto now = convert_message(v, "t");
  EXPECT_EQ(now.timestampType, TimestampType::CreateTime);
  EXPECT_EQ(now.timestamp.substr(0, 2), "20");
  // A time too far from the epoch to format falls back to the epoch itself.
  v.timestampMs = INT64_MAX;
  v.timestampType = MessageView::TsType::CreateTime;
  EXPECT_EQ(convert_message(v, "t").timestamp, "1970-01-01T00:00:00+00:00");
}

TEST(ConvertMessage, EscapesControlCharacters) {
  auto m = convert_message(view("a\"b", std::string_view("x\n\x01\\", 4)), "t\"");
  auto j = parse(json_of(m));
  EXPECT_EQ(j["key"], "a\"b");
  EXPECT_EQ(j["value"], std::string("x\n\x01\\", 4));
  EXPECT_EQ(j["topic"], "t\"");
}

// The hand-written time text agrees with the general formatter (which covers
// about 1680 to 2260), and the ends of the range read as they should.
TEST(ConvertMessage, TimeTextMatchesTheFormatter) {
  auto v = view(std::nullopt, "v");
  v.timestampType = MessageView::TsType::CreateTime;
  // Fixed times cover zero, sub-second and negative values and a leap day before random ones are
  // added.
  std::vector<int64_t> times = {0, 1, 999, 1000, -1000, -86400000, 951782400000 /* 2000-02-29 */, 1714559405120};
  uint64_t x = 88172645463325252ull;
  const int64_t span = 9000000000000LL;  // about 285 years each way
  for (int i = 0; i < 5000; ++i) {
    // Xorshift steps from a fixed seed, so every run tests the same 5000 times within 9e12 ms
    // either side of the epoch.
    x ^= x << 13, x ^= x >> 7, x ^= x << 17;
    times.push_back(static_cast<int64_t>(x % (2 * span)) - span);
  }
  for (int64_t ms : times) {
    // -1 is skipped because it yields the current time, not one millisecond before the epoch.
    if (ms == -1) continue;
    v.timestampMs = ms;
    auto expected = format_rfc3339_utc(std::chrono::system_clock::time_point(std::chrono::milliseconds(ms)));
    ASSERT_EQ(convert_message(v, "t").timestamp, expected) << ms;
  }
  struct Case {
    int64_t ms;
    const char* text;
  } ends[] = {
      {-62135596800000LL, "0001-01-01T00:00:00+00:00"},
      {253402300799999LL, "9999-12-31T23:59:59.999+00:00"},
      {-62135596800001LL, "1970-01-01T00:00:00+00:00"},
      {253402300800000LL, "1970-01-01T00:00:00+00:00"},
      {-12219292800000LL, "1582-10-15T00:00:00+00:00"},
  };
  // The first millisecond of year 1 and the last of year 9999 format normally, and one step beyond
  // either end falls back to the epoch; the last case lies outside the formatter's range and
  // checks the hand-written text on its own.
  for (auto& c : ends) {
    v.timestampMs = c.ms;
    EXPECT_EQ(convert_message(v, "t").timestamp, c.text) << c.ms;
  }
}
