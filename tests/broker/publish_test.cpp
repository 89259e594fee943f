// Publishing through the dispatcher: the record handed to the producer, the
// answer and the activity log, over plaintext, SASL and TLS, and the refusals.
#include "broker/stream_support.h"

using namespace orvane;
using namespace orvane::testing;
using namespace std::chrono_literals;

namespace {

class PublishTest : public StreamTest {
 protected:
  // Wraps the message fields under "request", next to the cluster id.
  Answer publish(const std::string& cluster, Json request) {
    return h->call("kafka_publish_message", Json{{"clusterId", cluster}, {"request", std::move(request)}});
  }
};

// Builds one header entry. A request's headers are a JSON array of these, and the read-back
// expects them in the same order.
Json header(const std::string& key, const std::string& value) { return Json{{"key", key}, {"value", value}}; }

struct AccessCase {
  const char* name;
  Access access;
};

// Runs the publish test once per access kind, such as SASL_SSL with PLAIN credentials or TLS with
// a client certificate.
class PublishOverListener : public PublishTest, public ::testing::WithParamInterface<AccessCase> {};

TEST_P(PublishOverListener, WritesKeyValueAndHeadersInOrder) {
  REQUIRE_BROKER(env);
  RawClient raw(*env);
  std::string topic = unique_name("publish");
  ASSERT_EQ(raw.create_topic(topic, 3), "");
  ClusterSettings s = settings_for(*env, GetParam().access);
  std::string cluster = save(GetParam().name, s.save);
  ASSERT_TRUE(connect(cluster, s.password).ok);

  // Partition 1 of three is chosen explicitly. The headers repeat the key "trace" and include an
  // empty value, so the read-back checks that order, duplicates and empty values all survive.
  Json answer = ok(publish(cluster, {{"topicName", topic},
                                     {"partition", 1},
                                     {"key", "order-7"},
                                     {"value", "{\"total\": 12.5}"},
                                     {"headers", Json::array({header("trace", "abc"), header("empty", ""), header("trace", "second")})}}));
  // Comparing dumps also pins field order. Offset 0 holds because the topic is new and this is its
  // first message.
  EXPECT_EQ(answer.dump(), Json({{"success", true}, {"partition", 1}, {"offset", 0}}).dump());
  auto done = logs("publish_message completed");
  ASSERT_EQ(done.size(), 1u);
  EXPECT_EQ(done[0]["clusterId"], cluster);
  EXPECT_EQ(done[0]["details"], "topic=" + topic + " partition=1");

  // A stream from the beginning of the topic reads the record back the way a consumer sees it.
  std::string id = start(cluster, topic, {{"type", "beginning"}});
  auto got = wait_messages(id, 1);
  ASSERT_EQ(got.size(), 1u);
  EXPECT_EQ(got[0]["partition"], 1);
  EXPECT_EQ(got[0]["key"], "order-7");
  EXPECT_EQ(got[0]["value"], "{\"total\": 12.5}");
  // The value is valid JSON text, and the stream is expected to label it json.
  EXPECT_EQ(got[0]["valueFormat"], "json");
  EXPECT_EQ(got[0]["headers"].dump(),
            R"([{"key":"trace","value":"abc"},{"key":"empty","value":""},{"key":"trace","value":"second"}])");
  EXPECT_TRUE(stop(cluster, id).ok);
}

INSTANTIATE_TEST_SUITE_P(Listeners, PublishOverListener,
                         ::testing::Values(AccessCase{"Plaintext", Access::Plaintext},
                                           AccessCase{"SaslScramSha512", Access::Scram512},
                                           AccessCase{"SaslSslPlain", Access::SaslSslPlain},
                                           AccessCase{"SslClientCertificate", Access::Ssl}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(PublishTest, KeepsEmptyKeysValuesAndHeadersApartFromMissingOnes) {
  REQUIRE_BROKER(env);
  RawClient raw(*env);
  std::string topic = unique_name("empties");
  ASSERT_EQ(raw.create_topic(topic, 2), "");
  std::string cluster = connected(*env);

  // No partition and no key: librdkafka picks, and the log names the same one.
  Json first = ok(publish(cluster, {{"topicName", topic}, {"value", "free"}, {"headers", Json::array()}}));
  // With no partition given, the answer reports where librdkafka placed the message: 0 or 1 on
  // this two-partition topic.
  int partition = first["partition"].get<int>();
  EXPECT_TRUE(partition == 0 || partition == 1);
  EXPECT_EQ(logs("publish_message completed")[0]["details"],
            "topic=" + topic + " partition=" + std::to_string(partition));

  // Goes to partition 0 with an empty key and an empty value. The next call goes there too, with
  // no key at all and one empty-valued header.
  ok(publish(cluster, {{"topicName", topic}, {"partition", 0}, {"key", ""}, {"value", ""}, {"headers", Json::array()}}));
  ok(publish(cluster, {{"topicName", topic}, {"partition", 0}, {"value", ""}, {"headers", Json::array({header("h", "")})}}));
  // Reads only partition 0. If the first message also went to 0, that partition holds three
  // records, otherwise two; either way, the last two are the empty-key and no-key records, in
  // publish order.
  std::string id = start(cluster, topic, {{"type", "beginning"}}, {{"partitions", {0}}});
  auto got = wait_messages(id, partition == 0 ? 3 : 2);
  ASSERT_GE(got.size(), 2u);
  const Json& empty_key = got[got.size() - 2];
  const Json& no_key = got.back();
  EXPECT_EQ(empty_key["key"], "");
  EXPECT_EQ(empty_key["value"], "");
  // An empty value must not be marked as a tombstone.
  EXPECT_FALSE(empty_key.contains("isTombstone"));
  EXPECT_EQ(empty_key["headers"], Json::array());
  // A missing key must leave the field out rather than report an empty string.
  EXPECT_FALSE(no_key.contains("key"));
  EXPECT_EQ(no_key["value"], "");
  EXPECT_EQ(no_key["headers"].dump(), R"([{"key":"h","value":""}])");
  EXPECT_TRUE(stop(cluster, id).ok);
}

TEST_F(PublishTest, RefusalsAndFailures) {
  REQUIRE_BROKER(env);
  RawClient raw(*env);
  std::string topic = unique_name("refused");
  ASSERT_EQ(raw.create_topic(topic, 2), "");
  std::string cluster = connected(*env);
  std::string read_only = connected(*env, true);
  Json message{{"topicName", topic}, {"value", "v"}, {"headers", Json::array()}};

  // Neither of the first two refusals may leave any publish_message entry in the log, either as a
  // success or as a failure.
  auto a = publish(read_only, message);
  ASSERT_TRUE(failed_with(a, "READ_ONLY"));
  // Saved but never connected, so the cluster is known yet has no live connection.
  std::string saved_only = save(unique_name("saved"), settings_for(*env, Access::Plaintext).save);
  a = publish(saved_only, message);
  ASSERT_TRUE(failed_with(a, "NOT_CONNECTED"));
  EXPECT_EQ(a.value["message"], "Cluster not connected: " + saved_only);
  EXPECT_TRUE(logs("publish_message failed").empty());
  EXPECT_TRUE(logs("publish_message completed").empty());

  Json bad = message;
  // Partition 7 does not exist on this two-partition topic. The producer refuses the message
  // locally, and the failure is logged once with the same message.
  bad["partition"] = 7;
  a = publish(cluster, bad);
  ASSERT_TRUE(failed_with(a, "TOPIC_ERROR"));
  EXPECT_EQ(a.value["message"],
            "Failed to send message: Message production error: UnknownPartition (Local: Unknown partition)");
  auto failed = logs("publish_message failed");
  ASSERT_EQ(failed.size(), 1u);
  EXPECT_EQ(failed[0]["clusterId"], cluster);
  EXPECT_EQ(failed[0]["details"], a.value["message"]);

  // Nothing reached the topic from the refused calls.
  std::string id = start(cluster, topic, {{"type", "beginning"}});
  // The stream gets 300 ms to deliver anything before the test checks that it saw nothing.
  std::this_thread::sleep_for(300ms);
  EXPECT_TRUE(messages_of(id).empty());
  EXPECT_TRUE(stop(cluster, id).ok);
}

// The answer comes from the delivery report, which the producer serves on
// its own: a disconnect while a publish waits for it does not leave the
// publish hanging.
TEST_F(PublishTest, AnswersAcrossADisconnect) {
  REQUIRE_BROKER(env);
  std::string cluster = connected(*env);
  // The publish is dispatched without waiting. Its callback hands the answer to this promise, so
  // the test can disconnect while the publish is still pending.
  std::promise<Answer> answer;
  auto answered = answer.get_future();
  // A topic that does not exist: the report comes when the message times out.
  dispatch_command(h->env, "kafka_publish_message",
                   Json{{"clusterId", cluster},
                        {"request", {{"topicName", unique_name("nowhere")}, {"value", "v"}, {"headers", Json::array()}}}},
                   [&](Answer a) { answer.set_value(std::move(a)); });
  // Disconnects while the publish still waits for its delivery report. The answer must still
  // arrive within 20 s.
  ASSERT_TRUE(h->call("kafka_disconnect", Json{{"clusterId", cluster}}).ok);
  ASSERT_EQ(answered.wait_for(20s), std::future_status::ready);
  Answer a = answered.get();
  ASSERT_TRUE(failed_with(a, "TOPIC_ERROR"));
  // rfind with position 0 tests only for the prefix; the reason after it is not pinned.
  EXPECT_EQ(a.value["message"].get<std::string>().rfind("Failed to send message: Message production error: ", 0), 0u)
      << a.value.dump();
}

}  // namespace
