#include <gtest/gtest.h>

#include <random>

#include "core/json.h"
#include "core/json_writer.h"

using namespace orvane;

// The fast string writer must agree with the JSON library byte for byte,
// whatever mix of escapes, multi-byte characters and block boundaries.
TEST(JsonWriter, StringsMatchTheJsonLibrary) {
  const std::string pieces[] = {"a", "\"", "\\", "\n", "\x01", "\x1f", "\t", "\xC3\xA9", "\xE2\x82\xAC",
                                "\xF0\x9F\x98\x80", " ", "/", "\x7f", "\b", "\f", "\r"};
  std::mt19937 rng(7);
  for (int round = 0; round < 3000; ++round) {
    std::string s;
    size_t n = rng() % 70;
    for (size_t i = 0; i < n; ++i) s += pieces[rng() % std::size(pieces)];
    std::string out = "prefix";
    append_json_string(out, s);
    ASSERT_EQ(out, "prefix" + Json(s).dump()) << round;
  }
  for (size_t len : {0u, 15u, 16u, 17u, 31u, 32u, 33u, 4096u}) {
    for (char c : {'x', '"', '\x02'}) {
      std::string s(len, c);
      std::string out;
      append_json_string(out, s);
      ASSERT_EQ(out, Json(s).dump()) << len << " " << int(c);
    }
  }
}
