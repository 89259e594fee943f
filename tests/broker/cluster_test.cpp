// The cluster overview, brokers and broker configuration against the test broker.
#include "broker/admin_support.h"

using namespace orvane;
using namespace orvane::testing;

namespace {

// Keys in the object's iteration order, so comparing with a vector checks both which keys appear
// and their order.
std::vector<std::string> keys(const Json& object) {
  std::vector<std::string> out;
  for (auto& [k, v] : object.items()) out.push_back(k);
  return out;
}

// Exactly the row of the controller is marked, every rack is null.
void expect_broker_rows(const Json& rows, const Json& controller, int nodes) {
  // The row count must equal ORVANE_BROKER_NODES from the env file.
  ASSERT_EQ(rows.size(), static_cast<size_t>(nodes)) << rows.dump();
  int marked = 0;
  for (const auto& b : rows) {
    EXPECT_EQ(keys(b), (std::vector<std::string>{"id", "host", "port", "rack", "isController"}));
    // Every broker row is expected to advertise the loopback address.
    EXPECT_EQ(b["host"], "127.0.0.1");
    EXPECT_TRUE(b["rack"].is_null());
    EXPECT_EQ(b["isController"], b["id"] == controller) << rows.dump();
    marked += b["isController"].get<bool>();
  }
  // Zero marked rows or more than one marked row both fail here.
  EXPECT_EQ(marked, 1) << "the controller " << controller << " is not among " << rows.dump();
}

// Creates topics with 3 and 5 partitions. Totals are compared with the topic list read right
// afterwards, not with fixed numbers, because the broker may hold other topics.
TEST_F(AdminTest, ClusterInfoCountsWhatTheTopicListShows) {
  REQUIRE_BROKER(env);
  int nodes = std::stoi((*env)["ORVANE_BROKER_NODES"]);
  std::string id = connected(*env);
  std::vector<std::string> topics = {unique_name("orvane-three"), unique_name("orvane-five")};
  ok(h->call("kafka_create_topic", Json{{"clusterId", id}, {"topicName", topics[0]}, {"numPartitions", 3},
                                        {"replicationFactor", 1}}));
  ok(h->call("kafka_create_topic", Json{{"clusterId", id}, {"topicName", topics[1]}, {"numPartitions", 5},
                                        {"replicationFactor", 1}}));

  Json info = ok(h->call("kafka_get_cluster_info", Json{{"clusterId", id}}));
  Json listed = ok(h->call("kafka_list_topics", Json{{"clusterId", id}}));
  EXPECT_EQ(keys(info), (std::vector<std::string>{"clusterId", "controllerId", "brokers", "topicCount",
                                                  "totalPartitions", "underReplicatedPartitions"}));
  EXPECT_EQ(info["clusterId"], id);
  expect_broker_rows(info["brokers"], info["controllerId"], nodes);
  uint64_t partitions = 0;
  // Summed as unsigned 64-bit to compare with totalPartitions.
  for (const auto& t : listed["topics"]) partitions += t["partitionCount"].get<uint64_t>();
  EXPECT_EQ(info["topicCount"], listed["topics"].size());
  EXPECT_EQ(info["totalPartitions"], partitions);
  // 3 + 5 = 8 from the two topics created above.
  EXPECT_GE(partitions, 8u);
  EXPECT_EQ(info["underReplicatedPartitions"], 0);
  // With one node and 12 topics the detail reads "1 brokers, 12 topics"; there is no singular
  // form.
  EXPECT_EQ(logs("get_cluster_info completed").back()["details"],
            std::to_string(nodes) + " brokers, " + std::to_string(listed["topics"].size()) + " topics");

  Json brokers = ok(h->call("kafka_list_brokers", Json{{"clusterId", id}}));
  EXPECT_EQ(keys(brokers), (std::vector<std::string>{"brokers", "controllerId"}));
  expect_broker_rows(brokers["brokers"], brokers["controllerId"], nodes);
  EXPECT_EQ(logs("list_brokers completed").back()["details"], std::to_string(nodes) + " brokers");
  // With one node, that node must be the controller, and a second connect reports the same
  // controllerId.
  if (nodes == 1) {
    EXPECT_EQ(info["controllerId"], brokers["brokers"][0]["id"]);
    Json connected_again = ok(connect(id));
    EXPECT_EQ(connected_again["controllerId"], info["controllerId"]);
  }
  // Deletes both topics, and each deletion must succeed.
  for (const auto& t : topics) ok(h->call("kafka_delete_topic", Json{{"clusterId", id}, {"topicName", t}}));
}

TEST_F(AdminTest, BrokerConfigurationAndVersion) {
  REQUIRE_BROKER(env);
  std::string id = connected(*env);
  // Takes only the first character of ORVANE_BROKER_NODE_IDS, so "1,2,3" gives 1.
  int32_t broker = std::stoi((*env)["ORVANE_BROKER_NODE_IDS"].substr(0, 1));
  Json config = ok(h->call("kafka_get_broker_config", Json{{"clusterId", id}, {"brokerId", broker}}));
  ASSERT_EQ(keys(config), std::vector<std::string>{"configs"});
  ASSERT_GT(config["configs"].size(), 50u);
  bool saw_default = false, saw_set = false;
  for (const auto& e : config["configs"]) {
    ASSERT_EQ(keys(e), (std::vector<std::string>{"name", "value", "isDefault"}));
    EXPECT_TRUE(e["value"].is_string()) << e.dump();
    if (e["name"] == "auto.create.topics.enable") {
      // Set in the broker's own properties: not a default, even where it equals one.
      EXPECT_EQ(e["value"], "false");
      EXPECT_EQ(e["isDefault"], false);
      saw_set = true;
    }
    // The last entry with this name decides, and it must be reported as a default.
    if (e["name"] == "background.threads") saw_default = e["isDefault"] == true;
    // A sensitive setting must come back as an empty string, not its value.
    if (e["name"] == "ssl.keystore.password") {
      EXPECT_EQ(e["value"], "") << "a sensitive value was answered";
    }
  }
  EXPECT_TRUE(saw_set);
  EXPECT_TRUE(saw_default);
  EXPECT_EQ(logs("get_broker_config completed").back()["details"], "broker_id=" + std::to_string(broker));

  // This broker generation has no inter.broker.protocol.version any more.
  Json version = ok(h->call("kafka_get_broker_version", Json{{"clusterId", id}, {"brokerId", broker}}));
  EXPECT_EQ(version, Json({{"brokerId", broker}, {"version", nullptr}}));
  EXPECT_EQ(logs("get_broker_version completed").back()["details"], "broker_id=" + std::to_string(broker));

  // Cleared so that the log count below covers only the calls on an unknown cluster.
  h->sink.clear();
  for (const char* command : {"kafka_get_broker_config", "kafka_get_broker_version"}) {
    Answer a = h->call(command, Json{{"clusterId", "elsewhere"}, {"brokerId", broker}});
    // Broker config and version fail with NOT_CONNECTED, while cluster info and the broker list
    // fail with CONNECTION_ERROR; all carry the same message.
    ASSERT_TRUE(failed_with(a, "NOT_CONNECTED")) << command;
    EXPECT_EQ(a.value["message"], "Cluster not connected: elsewhere");
  }
  for (const char* command : {"kafka_get_cluster_info", "kafka_list_brokers"}) {
    Answer a = h->call(command, Json{{"clusterId", "elsewhere"}});
    ASSERT_TRUE(failed_with(a, "CONNECTION_ERROR")) << command;
    EXPECT_EQ(a.value["message"], "Cluster not connected: elsewhere");
  }
  EXPECT_EQ(logs("get_cluster_info failed").size(), 1u);
  EXPECT_EQ(logs("list_brokers failed").size(), 1u);
  // Only the two "failed" entries counted above are expected, so the broker config and version
  // failures add no log entries.
  EXPECT_EQ(h->sink.logs().size(), 2u) << "broker configuration failures are not reported";
}

}  // namespace
