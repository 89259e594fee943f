/*
 * Tests the strict JSON reader and writers plus the error type's texts and failure objects.
 * parse_json_strict must keep key order and duplicate keys, refuse input the default reader
 * accepts, report line numbers and keep integer and float kinds apart. to_pretty and
 * OrvaneError::to_json must produce the exact texts the store and commands rely on.
 */
#include <gtest/gtest.h>

#include "core/error.h"
#include "core/json.h"

using namespace orvane;

TEST(StrictJson, KeepsKeyOrderAndDuplicates) {
  auto r = parse_json_strict(R"({"b":1,"a":2,"b":3})");
  ASSERT_TRUE(r) << r.error();
  auto& obj = r->value;
  std::vector<std::string> keys;
  for (auto& [k, v] : obj.items()) keys.push_back(k);
  // Duplicates stay as separate entries, so writing the object back reproduces the input exactly.
  EXPECT_EQ(keys, (std::vector<std::string>{"b", "a", "b"}));
  EXPECT_EQ(to_compact(obj), R"({"b":1,"a":2,"b":3})");
}

TEST(StrictJson, RefusesWhatTheDefaultReaderAccepts) {
  struct Case {
    const char* name;
    std::string text;
  } cases[] = {
      {"byte-order mark", "\xEF\xBB\xBF{}"},
      {"invalid UTF-8 in a string", "{\"a\":\"\xC3\x28\"}"},
      {"invalid UTF-8 after a long ASCII run", "{\"abcdefghijklmnop\":\"0123456789abcdef\xFF\"}"},
      {"control character inside a long string", "[\"0123456789abcdef\x01 0123456789\"]"},
      {"trailing text", "{} x"},
      {"lone surrogate", R"(["\ud800"])"},
      {"comment", "{} // x"},
      {"leading zero", "[01]"},
      {"too deep", std::string(600, '[') + std::string(600, ']')},
  };
  for (auto& c : cases) EXPECT_FALSE(parse_json_strict(c.text)) << c.name;
}

TEST(StrictJson, ReadsLongStringsAroundEscapes) {
  auto r = parse_json_strict(R"(["plain text, then \"quoted\" and \\ and \u00fc, then größe and more plain text"])");
  ASSERT_TRUE(r) << r.error();
  EXPECT_EQ(r->value[0], "plain text, then \"quoted\" and \\ and \xC3\xBC, then größe and more plain text");
}

TEST(StrictJson, ErrorsNameLineAndColumn) {
  auto r = parse_json_strict("{\n  \"a\": tru\n}");
  ASSERT_FALSE(r);
  // The error lies on the second line of the input, and the message must say so.
  EXPECT_NE(r.error().find("line 2"), std::string::npos) << r.error();
}

// Non-negative integers read as unsigned and negative ones as signed, while a fraction, an
// exponent or a value too large for 64 bits, like the last entry, reads as floating point.
TEST(StrictJson, NumbersKeepTheirKind) {
  auto r = parse_json_strict("[1, -1, 1.5, 18446744073709551615, 1e2, 99999999999999999999]");
  ASSERT_TRUE(r) << r.error();
  auto& a = r->value;
  EXPECT_TRUE(a[0].is_number_unsigned());
  EXPECT_TRUE(a[1].is_number_integer());
  EXPECT_TRUE(a[2].is_number_float());
  EXPECT_TRUE(a[3].is_number_unsigned());
  EXPECT_TRUE(a[4].is_number_float());
  EXPECT_TRUE(a[5].is_number_float());
}

TEST(StrictJson, PrettyFormHasTwoSpacesAndNoFinalNewline) {
  Json j = Json::object();
  j["clusters"] = Json::array();
  // Two-space indent and no trailing newline, the same text the store writes for an empty list.
  EXPECT_EQ(to_pretty(j), "{\n  \"clusters\": []\n}");
}

TEST(OrvaneErrorTest, ConstructorsAndFailureObject) {
  EXPECT_EQ(OrvaneError::not_found("Cluster", "abc").message(), "Cluster not found: abc");
  EXPECT_EQ(OrvaneError::read_only("").message(), "Cluster is in read-only mode: ");
  EXPECT_EQ(OrvaneError::not_connected("x").message(), "Cluster not connected: x");
  EXPECT_EQ(to_compact(OrvaneError::not_found("Cluster", "abc").to_json()),
            R"({"code":"NOT_FOUND","message":"Cluster not found: abc"})");
  // A message with quotes, a backslash and a newline must survive to_json and a strict re-read
  // unchanged.
  OrvaneError e(ErrorCode::ConfigError, "a \"quoted\" \\ path\nnext");
  auto text = to_compact(e.to_json());
  auto back = parse_json_strict(text);
  ASSERT_TRUE(back) << text;
  EXPECT_EQ(back->value["code"], "CONFIG_ERROR");
  EXPECT_EQ(back->value["message"], e.message());
}

TEST(OrvaneErrorTest, AllNineCodes) {
  const char* expected[] = {"CONNECTION_ERROR", "NOT_CONNECTED", "NOT_FOUND",      "AUTH_ERROR", "TOPIC_ERROR",
                            "CONSUMER_ERROR",   "CONFIG_ERROR",  "INTERNAL_ERROR", "READ_ONLY"};
  // Casting 0 through 8 relies on the enum's declared order matching this list.
  for (int i = 0; i < 9; ++i) EXPECT_EQ(error_code_text(static_cast<ErrorCode>(i)), expected[i]);
}
