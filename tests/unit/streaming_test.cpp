// Topic-name and start-time checks, the consumer registry and the control
// commands, without a broker.
#include <gtest/gtest.h>

#include <boost/asio/co_spawn.hpp>
#include <boost/asio/use_future.hpp>

#include "consumer/start_checks.h"
#include "support.h"

using namespace orvane;
using orvane::testing::Harness;
using orvane::testing::parse;

// Checks run in a fixed order: empty, then length against 249, then the reserved names, then each
// character. So 250 x's fail on length before anything else, and only exactly "." and ".." are
// reserved, which is why three dots pass.
TEST(TopicName, ChecksInOrder) {
  struct Case {
    std::string name;
    const char* error;  // null: valid
  } cases[] = {
      {"orders", nullptr},
      {"a.b_c-D9", nullptr},
      {std::string(249, 'x'), nullptr},
      {"", "Topic name cannot be empty"},
      {std::string(250, 'x'), "Topic name exceeds maximum length of 249 characters (got 250)"},
      // The length counts bytes: 125 two-byte letters are 250 bytes.
      {[] { std::string s; for (int i = 0; i < 125; ++i) s += "\xC3\xA9"; return s; }(),
       "Topic name exceeds maximum length of 249 characters (got 250)"},
      {".", "'.' is a reserved topic name"},
      {"..", "'..' is a reserved topic name"},
      {"...", nullptr},
      {"my topic",
       "Topic name contains invalid character ' ' at position 2. Only alphanumeric characters, '.', '_', and '-' "
       "are allowed."},
      // Positions count characters, not bytes.
      {"ab\xC3\xA9z\xC3\xA9",
       "Topic name contains invalid character '\xC3\xA9' at position 2. Only alphanumeric characters, '.', '_', "
       "and '-' are allowed."},
      {"\xE2\x82\xAC\xE2\x82\xAC/",
       "Topic name contains invalid character '\xE2\x82\xAC' at position 0. Only alphanumeric characters, '.', "
       "'_', and '-' are allowed."},
      {"a/b", "Topic name contains invalid character '/' at position 1. Only alphanumeric characters, '.', '_', "
              "and '-' are allowed."},
  };
  for (auto& c : cases) {
    auto r = validate_topic_name(c.name);
    // validate_topic_name returns an optional message where empty means valid; value_or keeps the
    // output printable when a valid name is wrongly refused.
    if (!c.error) EXPECT_FALSE(r) << c.name << ": " << r.value_or("");
    else {
      ASSERT_TRUE(r) << c.name;
      EXPECT_EQ(*r, c.error);
    }
  }
}

// Every offset form of one instant gives the same millisecond value: 12:30:05.120 at +02:00 minus
// two hours and 05:30:05.12 at -05:00 plus five hours both reach 10:30:05.120 UTC, which is
// 1714559405120. Lowercase t and z and a space separator are accepted, extra fraction digits leave
// the result at 120 ms, second 60 lands on the next minute's start, and instants before the epoch
// come out negative.
TEST(StartTime, ParsesRfc3339WithOffset) {
  struct Case {
    const char* text;
    int64_t millis;
  } cases[] = {
      {"1970-01-01T00:00:00Z", 0},
      {"1970-01-01T00:00:00+00:00", 0},
      {"1970-01-02T00:00:00.123+00:00", 86400123},
      {"2024-05-01T12:30:05.120+02:00", 1714559405120},
      {"2024-05-01t10:30:05.12z", 1714559405120},
      {"2024-05-01 10:30:05.1200009999999Z", 1714559405120},
      {"2024-05-01T05:30:05.12-05:00", 1714559405120},
      {"2024-05-01T05:30:05.12\xE2\x88\x92" "05:00", 1714559405120},
      {"2024-02-29T00:00:00Z", 1709164800000},
      {"2016-12-31T23:59:60Z", 1483228800000},
      {"1969-12-31T23:59:59.999Z", -1},
      {"0000-01-01T00:00:00Z", -62167219200000},
      {"9999-12-31T23:59:59.999+23:59", 253402214459999},
  };
  for (auto& c : cases) {
    auto r = parse_rfc3339_millis(c.text);
    ASSERT_TRUE(r) << c.text << ": " << r.error();
    EXPECT_EQ(*r, c.millis) << c.text;
  }
}

// Each failure names one of four reasons: input ending early, text left after a complete
// timestamp, a malformed field, or a well-formed field out of range. For example "+02" ends early,
// "+02:00:00" leaves ":00" over, "+0200" lacks the colon, and "+24:00" or February 29 in a
// non-leap year is out of range.
TEST(StartTime, GivesTheReason) {
  struct Case {
    const char* text;
    const char* reason;
  } cases[] = {
      {"hello", "input contains invalid characters"},
      {"yesterday at noon", "input contains invalid characters"},
      {"", "premature end of input"},
      {"2024", "premature end of input"},
      {"2024-05-01", "premature end of input"},
      {"2024-05-01T12:30", "premature end of input"},
      {"2024-05-01T12:30:05", "premature end of input"},
      {"2024-05-01T12:30:05+02", "premature end of input"},
      {"2024-05-01T12:30:05Z ", "trailing input"},
      {"2024-05-01T12:30:05+02:00:00", "trailing input"},
      {"2024-05-01X12:30:05Z", "input contains invalid characters"},
      {"2024-5-01T12:30:05Z", "input contains invalid characters"},
      {"2024-05-01T12:30:05.Z", "input contains invalid characters"},
      {"2024-05-01T12:30:05+0200", "input contains invalid characters"},
      {"2024-13-01T12:30:05Z", "input is out of range"},
      {"2024-00-01T12:30:05Z", "input is out of range"},
      {"2023-02-29T12:30:05Z", "input is out of range"},
      {"2024-04-31T12:30:05Z", "input is out of range"},
      {"2024-05-01T24:00:00Z", "input is out of range"},
      {"2024-05-01T12:60:00Z", "input is out of range"},
      {"2024-05-01T12:30:61Z", "input is out of range"},
      {"2024-05-01T12:30:05+24:00", "input is out of range"},
      {"2024-05-01T12:30:05+02:60", "input is out of range"},
  };
  for (auto& c : cases) {
    auto r = parse_rfc3339_millis(c.text);
    // GoogleTest evaluates the streamed message only when the assertion fails, so *r is read only
    // when the result holds a value.
    ASSERT_FALSE(r) << c.text << " parsed as " << *r;
    EXPECT_EQ(r.error(), c.reason) << c.text;
  }
}

namespace {

// Builds a registry entry with a fixed topic and buffer limit 7, so tests can tell entries apart
// by their limit.
ActiveConsumer entry(const std::string& id, const std::string& cluster) {
  ActiveConsumer c;
  c.consumerId = id;
  c.clusterId = cluster;
  c.topic = "t";
  c.bufferLimit = 7;
  return c;
}

}  // namespace

TEST(ConsumerRegistry, InsertLookUpRemove) {
  auto r = new_consumer_state();
  // look_up returns an optional copy of the entry, so first keeps the old values after the entry
  // is replaced below.
  EXPECT_FALSE(r->look_up("a"));
  r->insert(entry("a", "c1"));
  auto first = r->look_up("a");
  ASSERT_TRUE(first);
  EXPECT_EQ(first->bufferLimit, 7u);
  // Same id again: the new entry replaces the old one.
  auto again = entry("a", "c2");
  again.bufferLimit = 9;
  r->insert(again);
  EXPECT_EQ(r->consumers.size(), 1u);
  EXPECT_EQ(r->look_up("a")->bufferLimit, 9u);
  // The replacement carries its own stop flag, so the copy of the old entry holds a different flag
  // from the new one.
  EXPECT_NE(r->look_up("a")->stop, first->stop);
  // Removing an unknown id, and removing the same id twice below, must be a harmless no-op.
  r->remove("missing");
  r->remove("a");
  EXPECT_TRUE(r->consumers.empty());
  r->remove("a");
}

TEST(ControlCommands, PauseAndResumeSetTheFlagOfTheRightConsumerOnly) {
  Harness h;
  h.env.consumerState->insert(entry("c-1", "A"));
  // The copy shares the pause and stop flags with the registry entry, so loading them shows what
  // the commands set.
  auto refs = *h.env.consumerState->look_up("c-1");

  auto a = h.call("kafka_pause_consuming", parse(R"({"clusterId":"A","consumerId":"c-1"})"));
  ASSERT_TRUE(a.ok) << to_compact(a.value);
  EXPECT_EQ(to_compact(a.value), R"({"success":true})");
  EXPECT_TRUE(refs.pause->load());
  a = h.call("kafka_resume_consuming", parse(R"({"clusterId":"A","consumerId":"c-1"})"));
  ASSERT_TRUE(a.ok);
  EXPECT_FALSE(refs.pause->load());

  struct Case {
    const char* command;
    const char* args;
    const char* message;
  } refusals[] = {
      {"kafka_pause_consuming", R"({"clusterId":"A","consumerId":"nope"})", "Consumer nope not found"},
      {"kafka_resume_consuming", R"({"clusterId":"A","consumerId":"nope"})", "Consumer nope not found"},
      {"kafka_pause_consuming", R"({"clusterId":"a","consumerId":"c-1"})", "Consumer c-1 does not belong to cluster a"},
      {"kafka_resume_consuming", R"({"clusterId":"B","consumerId":"c-1"})", "Consumer c-1 does not belong to cluster B"},
      {"kafka_stop_consuming", R"({"clusterId":"B","consumerId":"c-1"})", "Consumer c-1 does not belong to cluster B"},
  };
  // Cluster ids compare case-sensitively, so "a" is not "A", and stop refuses a wrong cluster just
  // as pause and resume do.
  for (auto& c : refusals) {
    a = h.call(c.command, parse(c.args));
    ASSERT_FALSE(a.ok) << c.command;
    EXPECT_EQ(a.value["code"], "CONSUMER_ERROR");
    EXPECT_EQ(a.value["message"], c.message);
  }
  // None of the refused calls changed a flag or removed the entry, the failed stop included.
  EXPECT_FALSE(refs.pause->load());
  EXPECT_FALSE(refs.stop->load());
  EXPECT_TRUE(h.env.consumerState->look_up("c-1"));

  auto logs = h.sink.logs();
  // There is one log entry per call: two successes at info with the consumer id as details, then
  // five failures at error with the refusal text as details, each naming the command without its
  // kafka_ prefix.
  ASSERT_EQ(logs.size(), 7u);
  EXPECT_EQ(logs[0]["level"], "info");
  EXPECT_EQ(logs[0]["message"], "pause_consuming completed");
  EXPECT_EQ(logs[0]["clusterId"], "A");
  EXPECT_EQ(logs[0]["details"], "c-1");
  EXPECT_EQ(logs[1]["message"], "resume_consuming completed");
  EXPECT_EQ(logs[2]["message"], "pause_consuming failed");
  EXPECT_EQ(logs[2]["details"], "Consumer nope not found");
  EXPECT_EQ(logs[3]["message"], "resume_consuming failed");
  EXPECT_EQ(logs[6]["message"], "stop_consuming failed");
  EXPECT_EQ(logs[6]["clusterId"], "B");
  EXPECT_EQ(logs[6]["level"], "error");
}

TEST(ControlCommands, StopSetsTheFlagWaitsThenRemoves) {
  Harness h;
  h.env.consumerState->insert(entry("c-1", "A"));
  h.env.consumerState->insert(entry("c-2", "A"));
  auto refs = *h.env.consumerState->look_up("c-1");

  auto t0 = std::chrono::steady_clock::now();
  auto a = h.call("kafka_stop_consuming", parse(R"({"clusterId":"A","consumerId":"c-1"})"));
  auto took = std::chrono::steady_clock::now() - t0;
  ASSERT_TRUE(a.ok) << to_compact(a.value);
  EXPECT_EQ(to_compact(a.value), R"({"success":true})");
  // Stop sets the flag, waits at least 100 ms, then removes only the named entry, so c-2 stays.
  EXPECT_GE(took, std::chrono::milliseconds(100));
  EXPECT_TRUE(refs.stop->load());
  EXPECT_FALSE(h.env.consumerState->look_up("c-1"));
  EXPECT_TRUE(h.env.consumerState->look_up("c-2"));

  // Unknown (or already stopped) ids succeed at once and are logged as such.
  for (const char* id : {"c-1", "never-started"}) {
    // The first id was removed by the stop above, so it counts as unknown too; each call adds one
    // completed log, giving three in all.
    t0 = std::chrono::steady_clock::now();
    a = h.call("kafka_stop_consuming", Json{{"clusterId", "A"}, {"consumerId", id}});
    EXPECT_TRUE(a.ok);
    EXPECT_LT(std::chrono::steady_clock::now() - t0, std::chrono::milliseconds(100));
  }
  auto logs = h.sink.logs();
  ASSERT_EQ(logs.size(), 3u);
  for (auto& l : logs) EXPECT_EQ(l["message"], "stop_consuming completed");
  EXPECT_EQ(logs[2]["details"], "never-started");
}

TEST(ControlCommands, StopHoldsNoWorkerDuringItsWait) {
  // One worker only: twenty stops that each wait 100 ms still finish together.
  Harness h;
  // Dispatched commands run on env.runtime, so pointing it at this runtime makes the worker count
  // matter; twenty 100 ms waits in a row would take 2000 ms, so the 1500 ms bound holds only if
  // the waits overlap.
  Runtime one(1, 2);
  h.env.runtime = &one;
  for (int i = 0; i < 20; ++i) h.env.consumerState->insert(entry("c" + std::to_string(i), "A"));
  std::vector<std::future<Answer>> answers;
  auto t0 = std::chrono::steady_clock::now();
  for (int i = 0; i < 20; ++i) {
    // The callback owns the promise through a shared_ptr, which keeps the lambda copyable although
    // std::promise is move-only; every future is waited on before one goes out of scope.
    auto p = std::make_shared<std::promise<Answer>>();
    answers.push_back(p->get_future());
    dispatch_command(h.env, "kafka_stop_consuming", Json{{"clusterId", "A"}, {"consumerId", "c" + std::to_string(i)}},
                     [p](Answer a) { p->set_value(std::move(a)); });
  }
  for (auto& f : answers) EXPECT_TRUE(f.get().ok);
  EXPECT_LT(std::chrono::steady_clock::now() - t0, std::chrono::milliseconds(1500));
  EXPECT_TRUE(h.env.consumerState->consumers.empty());
}

TEST(ControlCommands, StartOnAClusterThatIsNotConnected) {
  Harness h;
  // The connection is looked up before the topic name is checked.
  for (const char* topic : {"orders", "bad topic"}) {
    // Neither call writes a log entry, whether the topic name is valid or not.
    auto a = h.call("kafka_start_consuming",
                    Json{{"clusterId", "nowhere"}, {"topicName", topic}, {"startFrom", {{"type", "end"}}}});
    ASSERT_FALSE(a.ok);
    EXPECT_EQ(to_compact(a.value), R"({"code":"NOT_CONNECTED","message":"Cluster not connected: nowhere"})");
  }
  EXPECT_TRUE(h.sink.logs().empty());
}

TEST(EventSink, RawPayloadReachesASinkThatOnlyTakesTrees) {
  orvane::testing::RecordingSink sink;
  EventSink& base = sink;
  // Calls go through the EventSink reference: the valid text arrives as a parsed tree, while text
  // that is not JSON produces no event at all.
  base.emit_raw("kafka-messages-batch", R"({"consumerId":"c","messages":[],"batchSize":0})");
  base.emit_raw("kafka-messages-batch", "{not json");
  auto events = sink.events();
  ASSERT_EQ(events.size(), 1u);
  EXPECT_EQ(to_compact(events[0].payload), R"({"consumerId":"c","messages":[],"batchSize":0})");
}
