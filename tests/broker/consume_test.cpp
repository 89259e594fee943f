// Consumers started through the dispatcher against the test broker: start
// positions, partitions, batches, the buffer limit, pause, resume and stop,
// the message record of unusual messages, and the task's end.
#include <algorithm>
#include <numeric>
#include <set>

#include "broker/stream_support.h"

using namespace orvane;
using namespace orvane::testing;
using namespace std::chrono_literals;

namespace {

// (partition, offset) of each message.
std::set<std::pair<int, int64_t>> positions(const std::vector<Json>& messages) {
  // Being a set, duplicates collapse, so callers compare message counts separately.
  std::set<std::pair<int, int64_t>> out;
  for (auto& m : messages) out.insert({m["partition"].get<int>(), m["offset"].get<int64_t>()});
  return out;
}

class ConsumeTest : public StreamTest {};

TEST_F(ConsumeTest, StartsAtEachPosition) {
  REQUIRE_BROKER(env);
  RawClient raw(*env);
  std::string topic = unique_name("positions");
  ASSERT_EQ(raw.create_topic(topic, 3), "");
  // Two groups a minute apart, offsets 0-1 and 2-3 in every partition.
  int64_t t_old = now_ms() - 120000, t_new = now_ms() - 60000;
  std::vector<RawRecord> records;
  for (int64_t t : {t_old, t_new})
    for (int p = 0; p < 3; ++p)
      for (int i = 0; i < 2; ++i) records.push_back({p, std::nullopt, "v", {}, t + i});
  for (auto offset : raw.produce(topic, records)) ASSERT_GE(offset, 0);
  std::string cluster = connected(*env);

  struct Case {
    const char* name;
    Json startFrom;
    std::set<std::pair<int, int64_t>> expected;
  };
  // all has 12 positions and newer has 6. offset_case keeps partitions 0 and 2 whole plus
  // partition 1 from offset 3, which is 9 positions. An offset start on one partition leaves the
  // others at their beginning.
  std::set<std::pair<int, int64_t>> all, newer, offset_case;
  for (int p = 0; p < 3; ++p)
    for (int64_t o = 0; o < 4; ++o) {
      all.insert({p, o});
      if (o >= 2) newer.insert({p, o});
      if (p != 1 || o >= 3) offset_case.insert({p, o});
    }
  // Between the groups, written with a non-UTC offset.
  std::string between = rfc3339_ms(t_old + 30000 + 2 * 3600 * 1000);
  between.replace(between.size() - 6, 6, "+02:00");
  Case cases[] = {
      {"beginning", {{"type", "beginning"}}, all},
      {"offset", {{"type", "offset"}, {"partition", 1}, {"offset", 3}}, offset_case},
      {"timestamp", {{"type", "timestamp"}, {"timestamp", between}}, newer},
  };
  for (auto& c : cases) {
    std::string id = start(cluster, topic, c.startFrom);
    auto got = wait_messages(id, c.expected.size());
    // After the expected count arrives, the pause and re-read catch any message delivered beyond
    // it.
    std::this_thread::sleep_for(300ms);  // nothing more may come
    got = messages_of(id);
    EXPECT_EQ(got.size(), c.expected.size()) << c.name;
    EXPECT_EQ(positions(got), c.expected) << c.name;
    EXPECT_TRUE(stop(cluster, id).ok);
  }

  // "end" stands at the end once started: the first message written after it
  // is read, and nothing older.
  {
    std::string id = start(cluster, topic, {{"type", "end"}});
    auto written = raw.produce(topic, {{1, std::nullopt, "end", {}, 0}});
    auto got = wait_messages(id, 1);
    ASSERT_EQ(got.size(), 1u);
    EXPECT_EQ(got[0]["partition"], 1);
    // Only the message written after the start is read, at the offset the producer reported.
    EXPECT_EQ(got[0]["offset"], written[0]);
    EXPECT_EQ(got[0]["value"], "end");
    EXPECT_TRUE(stop(cluster, id).ok);
  }

  // A time after the newest message starts at the end too: only what is
  // written after the start arrives.
  Case at_end[] = {
      {"after newest", {{"type", "timestamp"}, {"timestamp", rfc3339_ms(now_ms() + 3600 * 1000)}}, {}},
  };
  for (auto& c : at_end) {
    std::string id = start(cluster, topic, c.startFrom);
    std::this_thread::sleep_for(300ms);
    EXPECT_TRUE(messages_of(id).empty()) << c.name;
    // Here the end is found when fetching begins: write until something arrives.
    int64_t first_new = -1;
    // At most 50 writes, 100 ms apart. first_new keeps the first write's offset, so every
    // delivered message must be at or after it.
    for (int i = 0; i < 50 && messages_of(id).empty(); ++i) {
      auto o = raw.produce(topic, {{1, std::nullopt, std::string(c.name), {}, 0}});
      if (first_new < 0) first_new = o[0];
      std::this_thread::sleep_for(100ms);
    }
    auto got = messages_of(id);
    ASSERT_FALSE(got.empty()) << c.name;
    for (auto& m : got) {
      EXPECT_EQ(m["partition"], 1) << c.name;
      EXPECT_GE(m["offset"].get<int64_t>(), first_new) << c.name;
      EXPECT_EQ(m["value"], c.name);
    }
    EXPECT_TRUE(stop(cluster, id).ok);
  }

  auto started = logs("start_consuming completed");
  // Five starts succeeded: three cases, "end", and the future timestamp.
  ASSERT_EQ(started.size(), 5u);
  EXPECT_EQ(started[0]["clusterId"], cluster);
  EXPECT_EQ(started[0]["details"], "topic=" + topic);
}

TEST_F(ConsumeTest, ReadsChosenPartitionsAndRefusesBadRequests) {
  REQUIRE_BROKER(env);
  RawClient raw(*env);
  std::string topic = unique_name("partitions");
  ASSERT_EQ(raw.create_topic(topic, 3), "");
  // Six messages spread over three partitions; the expected set below shows each partition holding
  // offsets 0 and 1.
  raw.produce_many(topic, 6, 3);
  std::string cluster = connected(*env);

  // The list order does not matter: partitions 2 and 0 are read, partition 1 is not.
  std::string id = start(cluster, topic, {{"type", "beginning"}}, {{"partitions", {2, 0}}});
  wait_messages(id, 4);
  std::this_thread::sleep_for(300ms);
  EXPECT_EQ(positions(messages_of(id)), (std::set<std::pair<int, int64_t>>{{0, 0}, {0, 1}, {2, 0}, {2, 1}}));
  EXPECT_TRUE(stop(cluster, id).ok);

  // No partitions at all: a consumer that delivers nothing.
  id = start(cluster, topic, {{"type", "beginning"}}, {{"partitions", Json::array()}});
  EXPECT_TRUE(registered(id));
  std::this_thread::sleep_for(300ms);
  EXPECT_TRUE(messages_of(id).empty());
  EXPECT_TRUE(stop(cluster, id).ok);

  // Clearing the sink lets the check after the loop see only what the refused starts wrote.
  h->sink.clear();
  const std::string invalid_arg = "InvalidArgument (Local: Invalid argument or configuration)";
  std::string missing = unique_name("missing");
  // Each case must fail with CONSUMER_ERROR and exactly its message. The cases cover a partition
  // out of range, an unknown partition for an offset, a negative offset, an unparsable time, a day
  // that does not exist, a time before the epoch, a time lookup with no partitions, a missing
  // topic, and a space at position 2 of "my topic".
  struct Case {
    std::string topic;
    Json startFrom;
    Json extra;
    std::string message;
  } cases[] = {
      {topic, {{"type", "beginning"}}, {{"partitions", {0, 5}}},
       "Partition 5 does not exist in topic '" + topic + "'. Available: [0, 1, 2]"},
      {topic, {{"type", "offset"}, {"partition", 7}, {"offset", 0}}, Json::object(),
       "Failed to set offset: Set partition offset error: UnknownPartition (Local: Unknown partition)"},
      {topic, {{"type", "offset"}, {"partition", 1}, {"offset", -3}}, Json::object(),
       "Failed to set offset: Set partition offset error: " + invalid_arg},
      {topic, {{"type", "timestamp"}, {"timestamp", "yesterday"}}, Json::object(),
       "Invalid timestamp 'yesterday': input contains invalid characters"},
      {topic, {{"type", "timestamp"}, {"timestamp", "2024-02-30T00:00:00Z"}}, Json::object(),
       "Invalid timestamp '2024-02-30T00:00:00Z': input is out of range"},
      {topic, {{"type", "timestamp"}, {"timestamp", "1969-12-31T23:59:59Z"}}, Json::object(),
       "Failed to set timestamp offset: Set partition offset error: " + invalid_arg},
      {topic, {{"type", "timestamp"}, {"timestamp", "2024-01-01T00:00:00Z"}}, {{"partitions", Json::array()}},
       "Failed to resolve timestamp to offsets: Meta data fetch error: " + invalid_arg},
      {missing, {{"type", "end"}}, Json::object(), "Topic '" + missing + "': topic does not exist"},
      {"my topic", {{"type", "end"}}, Json::object(),
       "Topic name contains invalid character ' ' at position 2. Only alphanumeric characters, '.', '_', and '-' are "
       "allowed."},
  };
  for (auto& c : cases) {
    Json args{{"clusterId", cluster}, {"topicName", c.topic}, {"startFrom", c.startFrom}};
    // Entries of extra are merged over the base arguments.
    for (auto& [k, v] : c.extra.items()) args[k] = v;
    auto a = h->call("kafka_start_consuming", args);
    ASSERT_TRUE(failed_with(a, "CONSUMER_ERROR")) << c.message;
    EXPECT_EQ(a.value["message"], c.message);
  }
  // Failures to start are never logged, and nothing was registered.
  EXPECT_TRUE(h->sink.logs().empty());
  EXPECT_TRUE(h->env.consumerState->consumers.empty());
}

TEST_F(ConsumeTest, SendsBatchesOfAtMostAHundredOldestFirst) {
  REQUIRE_BROKER(env);
  RawClient raw(*env);
  std::string topic = unique_name("batches");
  ASSERT_EQ(raw.create_topic(topic, 1), "");
  raw.produce_many(topic, 250);
  std::string cluster = connected(*env);

  // The padded group id is accepted as given.
  std::string id = start(cluster, topic, {{"type", "beginning"}}, {{"groupId", "  orvane-test group  "}});
  auto got = wait_messages(id, 250);
  std::this_thread::sleep_for(300ms);
  auto batches = events_of(id);
  // 100, 100, 50 when the task keeps up with the fetch; a task held up past a
  // 100 ms tick on a busy machine sends what it holds then, so a batch may be short.
  ASSERT_GE(batches.size(), 3u);
  std::vector<size_t> sizes;
  for (auto& b : batches) {
    std::vector<std::string> keys;
    for (auto& [k, v] : b.items()) keys.push_back(k);
    // Each batch event carries exactly these three keys, in this iteration order.
    EXPECT_EQ(keys, (std::vector<std::string>{"consumerId", "messages", "batchSize"}));
    EXPECT_EQ(b["batchSize"], b["messages"].size());
    sizes.push_back(b["messages"].size());
  }
  EXPECT_EQ(std::accumulate(sizes.begin(), sizes.end(), size_t{0}), 250u);
  // The largest batch is exactly 100, so the cap was reached and never exceeded.
  EXPECT_EQ(*std::max_element(sizes.begin(), sizes.end()), 100u);
  got = messages_of(id);
  ASSERT_EQ(got.size(), 250u);
  for (size_t i = 0; i < got.size(); ++i) {
    // Messages arrive oldest first: position i holds offset i and value "m-i".
    EXPECT_EQ(got[i]["offset"], i);
    EXPECT_EQ(got[i]["value"], "m-" + std::to_string(i));
    EXPECT_EQ(got[i]["topic"], topic);
  }
  EXPECT_TRUE(stop(cluster, id).ok);
}

TEST_F(ConsumeTest, PausesAtTheBufferLimitUntilResumed) {
  REQUIRE_BROKER(env);
  RawClient raw(*env);
  std::string topic = unique_name("limit");
  ASSERT_EQ(raw.create_topic(topic, 1), "");
  raw.produce_many(topic, 1050);
  std::string cluster = connected(*env);

  auto full_events = [&](const std::string& id) { return events_of(id, "kafka-consumer-buffer-full"); };

  // Limit 3: three messages, then the event, then nothing until resumed.
  std::string id = start(cluster, topic, {{"type", "beginning"}}, {{"bufferLimit", 3}});
  ASSERT_TRUE(wait_until([&] { return full_events(id).size() == 1; }));
  std::this_thread::sleep_for(300ms);
  EXPECT_EQ(messages_of(id).size(), 3u);
  ASSERT_EQ(full_events(id).size(), 1u);
  EXPECT_EQ(full_events(id)[0].dump(), Json({{"consumerId", id}, {"messageCount", 3}, {"bufferLimit", 3}}).dump());
  // The batch holding the third message went out before the event.
  auto events = h->sink.events();
  // These hold the last index of each event kind for this consumer across the ordered event list.
  size_t last_batch = 0, full_at = 0;
  for (size_t i = 0; i < events.size(); ++i) {
    if (events[i].payload.value("consumerId", "") != id) continue;
    if (events[i].name == "kafka-messages-batch") last_batch = i;
    if (events[i].name == "kafka-consumer-buffer-full") full_at = i;
  }
  EXPECT_LT(last_batch, full_at);

  // After the resume, three more messages arrive and a second event fires. messageCount is again
  // 3, so the count restarts with each resume.
  ASSERT_TRUE(h->call("kafka_resume_consuming", Json{{"clusterId", cluster}, {"consumerId", id}}).ok);
  ASSERT_TRUE(wait_until([&] { return full_events(id).size() == 2; }));
  std::this_thread::sleep_for(300ms);
  auto got = messages_of(id);
  ASSERT_EQ(got.size(), 6u);
  EXPECT_EQ(got[5]["offset"], 5);
  EXPECT_EQ(full_events(id)[1]["messageCount"], 3);
  EXPECT_TRUE(stop(cluster, id).ok);

  // Limit 0 pauses after the first message.
  id = start(cluster, topic, {{"type", "beginning"}}, {{"bufferLimit", 0}});
  ASSERT_TRUE(wait_until([&] { return full_events(id).size() == 1; }));
  std::this_thread::sleep_for(200ms);
  EXPECT_EQ(messages_of(id).size(), 1u);
  EXPECT_EQ(full_events(id)[0]["messageCount"], 1);
  EXPECT_EQ(full_events(id)[0]["bufferLimit"], 0);
  EXPECT_TRUE(stop(cluster, id).ok);

  // Without a limit: 1000 messages in batches of at most 100.
  id = start(cluster, topic, {{"type", "beginning"}});
  ASSERT_TRUE(wait_until([&] { return full_events(id).size() == 1; }));
  std::this_thread::sleep_for(200ms);
  EXPECT_EQ(messages_of(id).size(), 1000u);
  for (auto& b : events_of(id)) EXPECT_LE(b["batchSize"].get<int>(), 100);
  EXPECT_EQ(full_events(id)[0]["messageCount"], 1000);
  EXPECT_EQ(full_events(id)[0]["bufferLimit"], 1000);
  EXPECT_TRUE(stop(cluster, id).ok);
}

TEST_F(ConsumeTest, PauseHoldsMessagesAndStopEndsTheTask) {
  REQUIRE_BROKER(env);
  RawClient raw(*env);
  std::string topic = unique_name("pause");
  ASSERT_EQ(raw.create_topic(topic, 1), "");
  std::string cluster = connected(*env);
  std::string id = start(cluster, topic, {{"type", "beginning"}});
  Json ids{{"clusterId", cluster}, {"consumerId", id}};

  // Messages written while paused stay undelivered until the resume.
  ASSERT_TRUE(h->call("kafka_pause_consuming", ids).ok);
  raw.produce_many(topic, 5);
  std::this_thread::sleep_for(400ms);
  EXPECT_TRUE(messages_of(id).empty());
  ASSERT_TRUE(h->call("kafka_resume_consuming", ids).ok);
  EXPECT_EQ(wait_messages(id, 5).size(), 5u);

  // Stopped while a batch is pending: that batch still arrives, and nothing
  // written after the stop does.
  raw.produce_many(topic, 130, 1, "late");
  ASSERT_TRUE(wait_until([&] { return messages_of(id).size() >= 105; }));
  auto stopped = stop(cluster, id);
  ASSERT_TRUE(stopped.ok);
  EXPECT_FALSE(registered(id));
  std::this_thread::sleep_for(200ms);
  // All 135 arrived, so whatever was pending at the stop was still sent.
  EXPECT_EQ(messages_of(id).size(), 135u);
  raw.produce_many(topic, 5, 1, "after");
  std::this_thread::sleep_for(400ms);
  // Messages written after the stop never arrive.
  EXPECT_EQ(messages_of(id).size(), 135u);
  // Stopping it again succeeds at once.
  EXPECT_TRUE(stop(cluster, id).ok);
}

TEST_F(ConsumeTest, WritesTheRecordOfUnusualMessages) {
  REQUIRE_BROKER(env);
  RawClient raw(*env);
  std::string topic = unique_name("records");
  ASSERT_EQ(raw.create_topic(topic, 1), "");
  std::string big(20000, 'x');
  // 86400123 ms is one day plus 123 ms, hence 1970-01-02T00:00:00.123+00:00. The records cover a
  // missing key, an empty key, a keyed null value, non-text bytes, odd headers, a 20000-byte value
  // and a record with neither key nor value.
  std::vector<RawRecord> records = {
      {0, std::nullopt, "plain", {}, 86400123},
      {0, std::string(), "{\"a\": [1, 2]}", {}, 86400123},
      {0, std::string("gone"), std::nullopt, {}, 86400123},
      {0, std::string("\xFF\xFE", 2), std::string("\x00\x01\xFF", 3), {}, 86400123},
      {0, std::string("h"), std::string(),
       {{"empty", std::string()}, {"none", std::nullopt}, {std::string("\xFF\xFE", 2), std::string("v")},
        {"bin", std::string("\xC3\x28", 2)}},
       86400123},
      {0, std::nullopt, big, {}, 86400123},
      {0, std::nullopt, std::nullopt, {}, 86400123},
  };
  raw.produce(topic, records);
  std::string cluster = connected(*env);
  std::string id = start(cluster, topic, {{"type", "beginning"}});
  auto got = wait_messages(id, records.size());
  ASSERT_EQ(got.size(), records.size());

  // Dropping value and topic lets the rest be compared as exact dumped text, key order included.
  auto without_value = [](Json m) {
    m.erase("value");
    m.erase("topic");
    return m.dump();
  };
  // A missing key omits "key", while an empty one keeps it. A null value is a tombstone only when
  // a key exists. Non-text bytes are marked binary and arrive as encoded text. A null header value
  // reads as "".
  const char* expected[] = {
      R"({"partition":0,"offset":0,"timestamp":"1970-01-02T00:00:00.123+00:00","timestampType":"CREATE_TIME","keyFormat":"text","valueFormat":"text","headers":[]})",
      R"({"partition":0,"offset":1,"timestamp":"1970-01-02T00:00:00.123+00:00","timestampType":"CREATE_TIME","key":"","keyFormat":"text","valueFormat":"json","headers":[]})",
      R"({"partition":0,"offset":2,"timestamp":"1970-01-02T00:00:00.123+00:00","timestampType":"CREATE_TIME","key":"gone","keyFormat":"text","valueFormat":"text","headers":[],"isTombstone":true})",
      R"({"partition":0,"offset":3,"timestamp":"1970-01-02T00:00:00.123+00:00","timestampType":"CREATE_TIME","key":"//4=","keyFormat":"binary","valueFormat":"binary","headers":[]})",
      R"({"partition":0,"offset":4,"timestamp":"1970-01-02T00:00:00.123+00:00","timestampType":"CREATE_TIME","key":"h","keyFormat":"text","valueFormat":"text","headers":[{"key":"empty","value":""},{"key":"none","value":""},{"key":"//4=","value":"v"},{"key":"bin","value":"wyg="}]})",
      R"({"partition":0,"offset":5,"timestamp":"1970-01-02T00:00:00.123+00:00","timestampType":"CREATE_TIME","keyFormat":"text","valueFormat":"text","headers":[],"valueTruncated":true,"valueOriginalSize":20000})",
      R"({"partition":0,"offset":6,"timestamp":"1970-01-02T00:00:00.123+00:00","timestampType":"CREATE_TIME","keyFormat":"text","valueFormat":"text","headers":[]})",
  };
  for (size_t i = 0; i < got.size(); ++i) EXPECT_EQ(without_value(got[i]), expected[i]) << i;
  EXPECT_EQ(got[0]["value"], "plain");
  EXPECT_EQ(got[1]["value"], "{\"a\": [1, 2]}");
  EXPECT_EQ(got[2]["value"], "");
  EXPECT_EQ(got[3]["value"], "AAH/");
  EXPECT_EQ(got[4]["value"], "");
  // Values over 10240 bytes are cut to their first 10240 and flagged with their original size.
  EXPECT_EQ(got[5]["value"], big.substr(0, 10240));
  EXPECT_EQ(got[6]["value"], "");

  // The header name that is not text broke neither the batch nor the task.
  raw.produce_many(topic, 1, 1, "still-running");
  got = wait_messages(id, records.size() + 1);
  ASSERT_EQ(got.size(), records.size() + 1);
  EXPECT_EQ(got.back()["value"], "still-running-0");
  EXPECT_TRUE(stop(cluster, id).ok);
}

TEST_F(ConsumeTest, ManyConsumersLeaveTheCommandsFree) {
  REQUIRE_BROKER(env);
  RawClient raw(*env);
  std::string topic = unique_name("many");
  ASSERT_EQ(raw.create_topic(topic, 1), "");
  std::string cluster = connected(*env);
  // More consumers than runtime workers, all waiting for messages at once.
  std::vector<std::string> ids;
  // Twelve consumers; each pause and resume call must answer within 5 s.
  for (int i = 0; i < 12; ++i) ids.push_back(start(cluster, topic, {{"type", "beginning"}}));
  for (auto& id : ids)
    ASSERT_TRUE(h->call("kafka_pause_consuming", Json{{"clusterId", cluster}, {"consumerId", id}}, 5s).ok);
  for (auto& id : ids)
    ASSERT_TRUE(h->call("kafka_resume_consuming", Json{{"clusterId", cluster}, {"consumerId", id}}, 5s).ok);
  raw.produce_many(topic, 3);
  for (auto& id : ids) EXPECT_EQ(wait_messages(id, 3).size(), 3u);

  // A disconnect stops them all.
  ASSERT_TRUE(h->call("kafka_disconnect", Json{{"clusterId", cluster}}).ok);
  // The disconnect emptied the consumer registry, and messages written afterwards reach none of
  // them.
  EXPECT_TRUE(h->env.consumerState->consumers.empty());
  raw.produce_many(topic, 2);
  std::this_thread::sleep_for(300ms);
  for (auto& id : ids) EXPECT_EQ(messages_of(id).size(), 3u);
}

// The partition's only replica sits on a node that stops and starts again;
// the consumer rides it out and goes on delivering.
TEST_F(ConsumeTest, SurvivesItsBrokerRestarting) {
  REQUIRE_BROKER3(env);
  RawClient raw(*env);
  std::string topic = unique_name("restart");
  // The single partition's replica is placed on node 2, the node the script stops below.
  ASSERT_EQ(raw.create_topic(topic, 1, {2}), "");
  std::string cluster = connected(*env);
  std::string id = start(cluster, topic, {{"type", "beginning"}});
  raw.produce_many(topic, 2, 1, "before");
  ASSERT_EQ(wait_messages(id, 2).size(), 2u);

  // Runs the broker script with the given action for node 2 and returns system's status; 0 means
  // success.
  auto node = [&](const char* what) {
    std::string cmd = (*env)["ORVANE_BROKER_SCRIPT"] + " " + what + " 2 --dir " + (*env)["ORVANE_BROKER_DIR"] +
                      " >/dev/null 2>&1";
    return std::system(cmd.c_str());
  };
  ASSERT_EQ(node("stop-node"), 0);
  std::this_thread::sleep_for(500ms);
  // The consumer stays registered while its node is down.
  EXPECT_TRUE(registered(id));
  ASSERT_EQ(node("start-node"), 0);

  auto offsets = raw.produce_many(topic, 2, 1, "after");
  EXPECT_GE(offsets[1], 0);
  // Up to 60 s is allowed for the node to return and delivery to resume.
  auto got = wait_messages(id, 4, 60s);
  ASSERT_EQ(got.size(), 4u);
  EXPECT_EQ(got[3]["value"], "after-1");
  EXPECT_TRUE(registered(id));
  EXPECT_TRUE(logs("consume failed").empty());
  EXPECT_TRUE(stop(cluster, id).ok);
}

}  // namespace
