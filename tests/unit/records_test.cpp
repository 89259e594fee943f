/*
 * Checks that the record readers turn parsed JSON into typed records and that the writers turn
 * them back into JSON with a fixed field order. Each test either compares the compact written form
 * against an exact string or, for refusals, looks for a fragment of the reader's error message.
 * The cases show that readers accept fields in any order, treat null or absent optional fields as
 * empty, and skip fields they do not know. They also show that readers refuse missing, duplicate,
 * wrongly typed or wrongly spelled fields.
 */
#include <gtest/gtest.h>

#include "core/records.h"
#include "support.h"

using namespace orvane;
using orvane::testing::parse;

namespace {

// Every cluster field is filled here, and inside authConfig the tag comes after username so the
// write-back check can show that the writer puts the tag first.
const char* kCluster = R"({"id":"c1","name":"Local","bootstrapServers":["a:9092","b:9092"],
  "authMethod":"SASL_PLAIN","authConfig":{"username":"u","type":"Sasl"},"useTls":true,"color":"#fff",
  "readOnly":false,"createdAt":"2026-01-01T00:00:00+00:00","updatedAt":"2026-01-02T00:00:00+00:00"})";

}  // namespace

TEST(KafkaClusterRecord, ReadsAndWritesInDeclaredOrder) {
  auto c = read_kafka_cluster(parse(kCluster));
  // The result converts to bool and carries error() on failure; ASSERT stops the test before the
  // record is dereferenced.
  ASSERT_TRUE(c) << c.error();
  EXPECT_EQ(c->authMethod, AuthMethod::SaslPlain);
  ASSERT_TRUE(std::holds_alternative<AuthSasl>(c->authConfig));
  EXPECT_EQ(std::get<AuthSasl>(c->authConfig).username, "u");
  // No group key appears in the input, so the optional stays empty and the writer leaves the key
  // out.
  EXPECT_FALSE(c->group);
  EXPECT_EQ(to_compact(write_kafka_cluster(*c)),
            R"({"id":"c1","name":"Local","bootstrapServers":["a:9092","b:9092"],"authMethod":"SASL_PLAIN",)"
            R"("authConfig":{"type":"Sasl","username":"u"},"useTls":true,"color":"#fff","readOnly":false,)"
            R"("createdAt":"2026-01-01T00:00:00+00:00","updatedAt":"2026-01-02T00:00:00+00:00"})");
}

TEST(KafkaClusterRecord, DefaultsAndNulls) {
  // The input omits useTls and readOnly, sets color to null, and adds an unknown password field
  // and a username under the None tag; the expected output writes both booleans as false and drops
  // color, password and username.
  auto c = read_kafka_cluster(parse(R"({"id":"x","name":"n","bootstrapServers":[],"authMethod":"NONE",
    "authConfig":{"type":"None","username":"ignored"},"color":null,"createdAt":"t","updatedAt":"t","password":"p"})"));
  ASSERT_TRUE(c) << c.error();
  EXPECT_FALSE(c->useTls);
  EXPECT_FALSE(c->readOnly);
  EXPECT_FALSE(c->color);
  EXPECT_EQ(to_compact(write_kafka_cluster(*c)),
            R"({"id":"x","name":"n","bootstrapServers":[],"authMethod":"NONE","authConfig":{"type":"None"},)"
            R"("useTls":false,"readOnly":false,"createdAt":"t","updatedAt":"t"})");
}

// The enum and tag cases show that spellings are matched case-sensitively and that the error lists
// every accepted spelling.
TEST(KafkaClusterRecord, Refusals) {
  struct Case {
    const char* text;
    const char* expect;  // part of the message
  } cases[] = {
      {R"({"name":"n","bootstrapServers":[],"authMethod":"NONE","authConfig":{"type":"None"},"createdAt":"t","updatedAt":"t"})",
       "missing field `id`"},
      {R"({"id":"a","id":"b","name":"n","bootstrapServers":[],"authMethod":"NONE","authConfig":{"type":"None"},"createdAt":"t","updatedAt":"t"})",
       "duplicate field `id`"},
      {R"({"id":"a","name":"n","bootstrapServers":[],"authMethod":"NONE","authConfig":{"type":"None"},"useTls":null,"createdAt":"t","updatedAt":"t"})",
       "expected a boolean"},
      {R"({"id":"a","name":"n","bootstrapServers":[],"authMethod":"none","authConfig":{"type":"None"},"createdAt":"t","updatedAt":"t"})",
       "`NONE`, `SASL_PLAIN`, `SASL_SCRAM_256`, `SASL_SCRAM_512`, `SSL`"},
      {R"({"id":"a","name":"n","bootstrapServers":[],"authMethod":"NONE","authConfig":{"type":"sasl"},"createdAt":"t","updatedAt":"t"})",
       "`None`, `Sasl`, `Ssl`"},
      {R"({"id":"a","name":"n","bootstrapServers":[],"authMethod":"NONE","authConfig":{"type":"Sasl"},"createdAt":"t","updatedAt":"t"})",
       "missing field `username`"},
      {R"({"id":"a","name":"n","bootstrapServers":[1],"authMethod":"NONE","authConfig":{"type":"None"},"createdAt":"t","updatedAt":"t"})",
       "expected a string"},
      {R"({"id":"a","name":"n","bootstrapServers":[],"authMethod":"NONE","authConfig":{"type":"None","type":"None"},"createdAt":"t","updatedAt":"t"})",
       "duplicate field `type`"},
  };
  // Each case breaks one rule in an otherwise minimal record; matching a fragment keeps the check
  // independent of any text appended around the message.
  for (auto& c : cases) {
    auto r = read_kafka_cluster(parse(c.text));
    ASSERT_FALSE(r) << c.text;
    EXPECT_NE(r.error().find(c.expect), std::string::npos) << r.error();
  }
}

TEST(KafkaClusterRecord, StoreErrorsNameLineAndColumn) {
  auto parsed = parse_json_strict("{\n  \"id\": \"a\"\n}");
  ASSERT_TRUE(parsed);
  ReadContext ctx{&parsed->positions};
  auto r = read_kafka_cluster(parsed->value, ctx);
  ASSERT_FALSE(r);
  EXPECT_EQ(r.error(), "missing field `name` at line 3 column 1");
}

TEST(AuthConfigRecord, SslPathsAreOptional) {
  // caPath is null and type comes last; the expected output puts type first and leaves caPath out,
  // and a bare Ssl tag writes back with no paths.
  auto a = read_auth_config(parse(R"({"caPath":null,"keyPath":"/k","type":"Ssl"})"));
  ASSERT_TRUE(a) << a.error();
  EXPECT_EQ(to_compact(write_auth_config(*a)), R"({"type":"Ssl","keyPath":"/k"})");
  auto bare = read_auth_config(parse(R"({"type":"Ssl"})"));
  ASSERT_TRUE(bare);
  EXPECT_EQ(to_compact(write_auth_config(*bare)), R"({"type":"Ssl"})");
}

TEST(StartPositionRecord, ReadsEachVariant) {
  struct Case {
    const char* text;
    bool ok;
    const char* expect;
  } cases[] = {
      {R"({"type":"end"})", true, ""},
      {R"({"type":"beginning","partition":3})", true, ""},
      {R"({"partition":1,"offset":-5,"type":"offset"})", true, ""},
      {R"({"type":"timestamp","timestamp":"not a date"})", true, ""},
      {R"({"type":"offset","offset":1})", false, "missing field `partition`"},
      {R"({"type":"offset","partition":1})", false, "missing field `offset`"},
      {R"({"type":"offset"})", false, "missing field `partition`"},
      {R"({"type":"offset","partition":2147483648,"offset":1})", false, "expected i32"},
      {R"({"type":"offset","partition":1,"offset":1.5})", false, "expected i64"},
      {R"({"type":"Timestamp","timestamp":"x"})", false, "`beginning`, `end`, `offset`, `timestamp`"},
      {R"({"partition":1})", false, "missing field `type`"},
  };
  // The reader accepts any string as a timestamp and a negative offset; 2147483648 is one past the
  // largest i32, and with both partition and offset missing the partition is reported first.
  for (auto& c : cases) {
    auto r = read_start_position(parse(c.text));
    EXPECT_EQ(bool(r), c.ok) << c.text;
    if (!c.ok && !r) {
      EXPECT_NE(r.error().find(c.expect), std::string::npos) << r.error();
    }
  }
  auto off = read_start_position(parse(R"({"partition":1,"offset":-5,"type":"offset"})"));
  EXPECT_EQ(std::get<StartOffset>(*off).offset, -5);
}

TEST(PublishRequestRecord, ReadsAndRefuses) {
  // Null partition and key read as empty optionals, an empty value string is accepted, and each
  // header may list key and value in either order.
  auto r = read_publish_request(parse(
      R"({"topicName":"t","partition":null,"key":null,"value":"","headers":[{"key":"h","value":""},{"value":"2","key":"g"}]})"));
  ASSERT_TRUE(r) << r.error();
  EXPECT_FALSE(r->partition);
  EXPECT_FALSE(r->key);
  ASSERT_EQ(r->headers.size(), 2u);
  EXPECT_EQ(r->headers[1].key, "g");

  struct Case {
    const char* text;
    const char* expect;
  } cases[] = {
      {R"({"topicName":"t","value":"v"})", "missing field `headers`"},
      {R"({"topicName":"t","value":"v","headers":[],"partition":2147483648})", "expected i32"},
      {R"({"topicName":"t","value":"v","headers":[{"key":"h"}]})", "missing field `value`"},
      {R"({"value":"v","headers":[]})", "missing field `topicName`"},
      {R"({"topicName":"t","topicName":"u","value":"v","headers":[]})", "duplicate field `topicName`"},
  };
  // headers is required even when empty, partition is range-checked as i32, and each header needs
  // both key and value.
  for (auto& c : cases) {
    auto bad = read_publish_request(parse(c.text));
    ASSERT_FALSE(bad) << c.text;
    EXPECT_NE(bad.error().find(c.expect), std::string::npos) << bad.error();
  }
}
