// Compressed topics: messages an independent producer (kcat) wrote with each
// codec arrive whole, and the program's own publish works on a topic that
// stores that codec.
#include <cstdio>
#include <set>

#include "broker/stream_support.h"

using namespace orvane;
using namespace orvane::testing;

namespace {

class CodecTest : public StreamTest, public ::testing::WithParamInterface<const char*> {};

// Writes the lines as messages with kcat; its exit status.
int kcat_produce(const std::string& servers, const std::string& topic, const char* codec,
                 const std::vector<std::string>& lines) {
  std::string cmd = "kcat -P -b " + servers + " -t " + topic + " -z " + codec + " -X linger.ms=50 2>&1";
  FILE* pipe = popen(cmd.c_str(), "w");
  if (!pipe) return -1;
  for (auto& l : lines) fprintf(pipe, "%s\n", l.c_str());
  return pclose(pipe);
}

TEST_P(CodecTest, ReadsWhatAnotherProducerCompressedAndPublishes) {
  REQUIRE_BROKER(env);
  const std::string codec = GetParam();
  std::string cluster = connected(*env);
  std::string topic = unique_name(std::string("codec-") + codec);
  // The topic keeps the producer's codec; the program's own publish is stored with it too.
  ok(h->call("kafka_create_topic", Json{{"clusterId", cluster},
                                         {"topicName", topic},
                                         {"numPartitions", 1},
                                         {"replicationFactor", 1},
                                         {"configs", {{"compression.type", codec}}}}));

  std::vector<std::string> lines;
  std::set<std::string> expected;
  for (int i = 0; i < 50; ++i) {
    lines.push_back(codec + "-message-" + std::to_string(i) + "-" + std::string(40, 'x'));
    expected.insert(lines.back());
  }
  ASSERT_EQ(kcat_produce((*env)["ORVANE_BROKER_PLAINTEXT"], topic, codec.c_str(), lines), 0);

  Json answer = ok(h->call("kafka_publish_message",
                           Json{{"clusterId", cluster},
                                {"request", {{"topicName", topic}, {"value", "own-" + codec}, {"headers", Json::array()}}}}));
  EXPECT_EQ(answer["offset"], 50);
  expected.insert("own-" + codec);

  std::string id = start(cluster, topic, {{"type", "beginning"}});
  auto got = wait_messages(id, expected.size());
  std::set<std::string> values;
  for (auto& m : got) values.insert(m["value"].get<std::string>());
  EXPECT_EQ(values, expected);
  EXPECT_TRUE(logs("consume failed").empty());
  EXPECT_TRUE(stop(cluster, id).ok);
}

INSTANTIATE_TEST_SUITE_P(Codecs, CodecTest, ::testing::Values("gzip", "snappy", "lz4", "zstd"),
                         [](const auto& info) { return std::string(info.param); });

}  // namespace
