/*
 * Tests command dispatch by name and argument checking through the test harness. Unknown names are
 * refused without an answer. Bad arguments get a text refusal naming the key and the command
 * before any body runs or logs, while boundary values and unknown keys reach the body. Concurrent
 * calls are all answered, and the raw call text is refused for lone surrogates, truncation or deep
 * nesting.
 */
#include <gtest/gtest.h>

#include <thread>

#include "support.h"

using namespace orvane;
using orvane::testing::Harness;
using orvane::testing::parse;

namespace {

// The body ran when the answer is a result or a failure object, not a text.
bool body_ran(const Answer& a) { return a.ok || a.value.is_object(); }

}  // namespace

TEST(Dispatcher, MatchesExactNamesOnly) {
  Harness h;
  // Names must match exactly: a change of case, a trailing space, a missing prefix and the empty
  // name all make dispatch_command return false without calling the answer callback.
  for (const char* name : {"KAFKA_LIST_CLUSTERS", "kafka_list_clusters ", "list_clusters", ""})
    EXPECT_FALSE(dispatch_command(h.env, name, Json::object(), [](Answer) { FAIL() << "answered"; })) << name;
  EXPECT_TRUE(is_command_name("kafka_publish_message"));
  EXPECT_EQ(h.sink.logs().size(), 0u);
}

TEST(Dispatcher, RefusesBadArgumentsBeforeTheBody) {
  Harness h;
  struct Case {
    const char* command;
    const char* args;
    const char* key;  // the argument the refusal names
  } cases[] = {
      {"kafka_save_cluster", R"({"bootstrapServers":[],"authMethod":"NONE","authConfig":{"type":"None"}})", "name"},
      {"kafka_save_cluster", R"({"name":"n","bootstrapServers":[],"authMethod":"NONE","authConfig":{"type":"None"},"useTls":"yes"})", "useTls"},
      {"kafka_save_cluster", R"({"id":5,"name":null})", "id"},
      {"kafka_get_broker_config", R"({"clusterId":"c","brokerId":2147483648})", "brokerId"},
      {"kafka_get_broker_config", R"({"clusterId":"c","brokerId":1.5})", "brokerId"},
      {"kafka_get_broker_config", R"({"brokerId":1})", "clusterId"},
      {"kafka_get_broker_config", R"({"clusterId":null,"brokerId":1})", "clusterId"},
      {"kafka_start_consuming", R"({"clusterId":"c","topicName":"t","startFrom":{"type":"end"},"bufferLimit":-1})", "bufferLimit"},
      {"kafka_start_consuming", R"({"clusterId":"c","topicName":"t","startFrom":{"type":"end"},"partitions":[1,"2"]})", "partitions"},
      {"kafka_start_consuming", R"({"clusterId":"c","topicName":"t","startFrom":{"type":"End"}})", "startFrom"},
      {"kafka_create_topic", R"({"clusterId":"c","topicName":"t","numPartitions":1,"replicationFactor":1,"configs":{"a":1}})", "configs"},
      {"kafka_publish_message", R"({"clusterId":"c","request":{"topicName":"t","value":"v"}})", "request"},
      {"kafka_test_connection", R"({"bootstrapServers":"a:1","authMethod":"NONE","authConfig":{"type":"None"}})", "bootstrapServers"},
  };
  // A refusal must be a plain string naming the key in backticks and the command, since an object
  // would mean the body ran. Cases include brokerId 2147483648, one past the 32-bit signed
  // maximum, and 1.5; a missing and a null clusterId; a negative bufferLimit; a mixed partitions
  // list; the differently cased "End"; a number as a config value; a publish request without
  // headers; and bootstrapServers as a string.
  for (auto& c : cases) {
    auto a = h.call(c.command, parse(c.args));
    EXPECT_FALSE(a.ok) << c.args;
    ASSERT_TRUE(a.value.is_string()) << c.command << " " << c.args << " -> " << to_compact(a.value);
    auto text = a.value.get<std::string>();
    EXPECT_NE(text.find(std::string("`") + c.key + "`"), std::string::npos) << text;
    EXPECT_NE(text.find(c.command), std::string::npos) << text;
  }
  // No log at all shows that every refusal came before any body ran.
  EXPECT_EQ(h.sink.logs().size(), 0u);
}

// The 32-bit signed bounds for brokerId, the largest unsigned 64-bit bufferLimit, null for
// optional fields and unknown keys such as app and multiState must all reach the body; a failure
// object from the body still counts as a pass.
TEST(Dispatcher, AcceptsBoundaryValuesAndIgnoresInjectedKeys) {
  Harness h;
  struct Case {
    const char* command;
    const char* args;
  } cases[] = {
      {"kafka_get_broker_config", R"({"clusterId":"c","brokerId":2147483647})"},
      {"kafka_get_broker_config", R"({"clusterId":"c","brokerId":-2147483648,"app":1,"multiState":"x"})"},
      {"kafka_start_consuming", R"({"clusterId":"c","topicName":"t","startFrom":{"type":"end"},"partitions":null,"bufferLimit":18446744073709551615,"groupId":null})"},
      {"kafka_create_topic", R"({"clusterId":"c","topicName":"t","numPartitions":1,"replicationFactor":1,"configs":null})"},
      {"kafka_publish_message", R"({"clusterId":"c","request":{"topicName":"t","value":"v","headers":[]}})"},
  };
  for (auto& c : cases) {
    auto a = h.call(c.command, parse(c.args));
    EXPECT_TRUE(body_ran(a)) << c.command << " " << c.args << " -> " << to_compact(a.value);
  }
}

// Sixteen threads call at once, and every call must reach the body rather than be refused.
TEST(Dispatcher, CallsRunConcurrently) {
  Harness h;
  std::vector<std::thread> threads;
  std::atomic<int> answered{0};
  for (int i = 0; i < 16; ++i)
    threads.emplace_back([&] {
      auto a = h.call("kafka_get_broker_config", parse(R"({"clusterId":"c","brokerId":1})"));
      if (body_ran(a)) answered++;
    });
  for (auto& t : threads) t.join();
  EXPECT_EQ(answered.load(), 16);
}

// Lone surrogate escapes are refused whether they are a first half, a second half or inside a
// header key; a valid pair and an escaped NUL are accepted, an array is readable at this stage,
// and truncated text names EOF.
TEST(Dispatcher, ReadsTheCallTextOrRefusesItWithTheProblem) {
  // The page writes a lone UTF-16 surrogate as an escape; it is not text, so the
  // call is refused with a reason rather than run with a changed value.
  struct Case {
    const char* text;
    const char* problem;  // empty: readable
  } cases[] = {
      {R"({"clusterId":"\ud800"})", "surrogate"},
      {R"({"clusterId":"a\udc00b"})", "surrogate"},
      {R"({"request":{"headers":[{"key":"\ud83d","value":"v"}]}})", "surrogate"},
      {R"({"clusterId":"\ud83d\ude00 \u0000"})", ""},
      {"[1]", ""},
      {"{\"a\":", "EOF"},
  };
  for (auto& c : cases) {
    // read_call_args only reads the text, and an empty problem string marks a case that must
    // succeed.
    auto r = read_call_args("kafka_list_topics", c.text);
    if (!*c.problem) {
      EXPECT_TRUE(r) << c.text << " -> " << r.error();
      continue;
    }
    ASSERT_FALSE(r) << c.text;
    EXPECT_NE(r.error().find("`kafka_list_topics`"), std::string::npos) << r.error();
    EXPECT_NE(r.error().find(c.problem), std::string::npos) << r.error();
  }
  // 2000 nested arrays exceed the reader's recursion limit, and the error says so.
  auto deep = read_call_args("kafka_list_topics", std::string(2000, '[') + std::string(2000, ']'));
  ASSERT_FALSE(deep);
  EXPECT_NE(deep.error().find("recursion limit"), std::string::npos) << deep.error();
}
