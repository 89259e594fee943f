// Topic administration against the test broker: listing, details with offsets,
// configuration reads and changes, creation and deletion, and the refusals.
#include <algorithm>
#include <mutex>

#include "broker/admin_support.h"
#include "kafka/client.h"

using namespace orvane;
using namespace orvane::testing;
using namespace std::chrono_literals;

namespace {

// Counts the delivery reports librdkafka's background thread hands over.
struct Deliveries : kafka::DeliveryHandler {
  // delivered runs on librdkafka's background thread while the test thread reads the reports, so
  // both sides lock this mutex.
  std::mutex mutex;
  std::vector<std::pair<rd_kafka_resp_err_t, int64_t>> reports;
  void delivered(const rd_kafka_message_t& m) noexcept override {
    std::lock_guard lock(mutex);
    reports.emplace_back(m.err, m.offset);
  }
};

// Produces `count` keyed messages to one partition through the connection's
// producer; each delivery report reaches the message's handler.
void produce(KafkaConnectionManager& manager, const std::string& cluster, const std::string& topic,
             int32_t partition, int count) {
  // The producer belongs to the connection manager for this cluster, and value() assumes the
  // cluster is connected.
  auto producer = manager.get_producer(cluster).value();
  Deliveries deliveries;
  for (int i = 0; i < count; ++i) {
    std::string value = "m" + std::to_string(i);
    // Every message carries &deliveries as its opaque, and the connection's producer hands that
    // opaque's report to the handler.
    ASSERT_EQ(rd_kafka_producev(producer->get(), RD_KAFKA_V_TOPIC(topic.c_str()), RD_KAFKA_V_PARTITION(partition),
                                RD_KAFKA_V_MSGFLAGS(RD_KAFKA_MSG_F_COPY), RD_KAFKA_V_KEY(value.data(), value.size()),
                                RD_KAFKA_V_VALUE(value.data(), value.size()), RD_KAFKA_V_OPAQUE(&deliveries),
                                RD_KAFKA_V_END),
              RD_KAFKA_RESP_ERR_NO_ERROR);
  }
  ASSERT_EQ(rd_kafka_flush(producer->get(), 10000), RD_KAFKA_RESP_ERR_NO_ERROR);
  // flush returns once nothing is outstanding; the last report may still be on its way.
  auto all_in = [&] {
    std::lock_guard lock(deliveries.mutex);
    return deliveries.reports.size() == static_cast<size_t>(count);
  };
  for (auto deadline = std::chrono::steady_clock::now() + 5s; !all_in() && std::chrono::steady_clock::now() < deadline;)
    std::this_thread::sleep_for(10ms);
  std::lock_guard lock(deliveries.mutex);
  ASSERT_EQ(deliveries.reports.size(), static_cast<size_t>(count));
  for (size_t i = 0; i < deliveries.reports.size(); ++i) {
    EXPECT_EQ(deliveries.reports[i].first, RD_KAFKA_RESP_ERR_NO_ERROR);
    // Offsets are expected to be 0..count-1 in report order, which holds only for a partition that
    // was empty before this call.
    EXPECT_EQ(deliveries.reports[i].second, static_cast<int64_t>(i));
  }
}

Json find_row(const Json& rows, const std::string& key, const Json& value) {
  for (const auto& r : rows)
    if (r[key] == value) return r;
  // A null Json means no row matched, and the tests check for that with is_null.
  return Json();
}

std::vector<std::string> keys(const Json& object) {
  std::vector<std::string> out;
  // Keys are returned in the order items() gives them. The tests compare these as ordered lists,
  // so they fix the field order as well as the set of fields.
  for (auto& [k, v] : object.items()) out.push_back(k);
  return out;
}

TEST_F(AdminTest, TopicLifecycle) {
  REQUIRE_BROKER(env);
  std::string id = connected(*env);
  std::string topic = unique_name("orvane-topic");
  create_topic(id, topic, 3, 1, Json{{"cleanup.policy", "compact"}, {"retention.ms", "3600000"}});
  auto create_logs = logs("create_topic completed");
  ASSERT_EQ(create_logs.size(), 1u);
  // The log entry names the partition and replication counts. For example, 3 partitions at factor
  // 1 give "(partitions=3, rf=1)".
  EXPECT_EQ(create_logs[0]["details"], topic + " (partitions=3, rf=1)");
  EXPECT_EQ(create_logs[0]["clusterId"], id);

  Json listed = ok(h->call("kafka_list_topics", Json{{"clusterId", id}}));
  Json row = find_row(listed["topics"], "name", topic);
  EXPECT_EQ(row, Json({{"name", topic}, {"partitionCount", 3}, {"replicationFactor", 1}, {"isInternal", false}}));
  // The list log counts every topic on the broker, not just the ones this test made.
  EXPECT_EQ(logs("list_topics completed").back()["details"], std::to_string(listed["topics"].size()) + " topics");

  // Five messages go to partition 1 only. The expected latestOffset is therefore 5 there and 0 on
  // partitions 0 and 2.
  produce(*h->env.multiState, id, topic, 1, 5);
  Json details = ok(h->call("kafka_get_topic_details", Json{{"clusterId", id}, {"topicName", topic}}));
  EXPECT_EQ(keys(details), (std::vector<std::string>{"name", "partitionCount", "replicationFactor", "isInternal",
                                                     "config", "partitions"}));
  EXPECT_EQ(details["name"], topic);
  EXPECT_EQ(details["partitionCount"], 3);
  EXPECT_EQ(details["replicationFactor"], 1);
  EXPECT_EQ(details["isInternal"], false);
  EXPECT_EQ(details["config"]["cleanup.policy"], "compact");
  EXPECT_EQ(details["config"]["retention.ms"], "3600000");
  ASSERT_EQ(details["partitions"].size(), 3u);
  for (const auto& p : details["partitions"]) {
    EXPECT_EQ(keys(p), (std::vector<std::string>{"partitionId", "leader", "replicas", "isr", "earliestOffset",
                                                 "latestOffset"}));
    EXPECT_EQ(p["earliestOffset"], 0);
    EXPECT_EQ(p["latestOffset"], p["partitionId"] == 1 ? 5 : 0) << details.dump();
    EXPECT_EQ(p["replicas"].size(), 1u);
    // With one replica, the in-sync list must equal the replica list.
    EXPECT_EQ(p["isr"], p["replicas"]);
  }
  EXPECT_EQ(logs("get_topic_details completed").back()["details"], topic);

  // Updating one setting leaves the others as they were.
  ok(h->call("kafka_update_topic_config", Json{{"clusterId", id},
                                                {"topicName", topic},
                                                {"configKey", "retention.ms"},
                                                {"configValue", "7200000"}}));
  EXPECT_EQ(logs("update_topic_config completed").back()["details"], topic + ": retention.ms=7200000");
  // A second key is changed so the config read can show that the earlier change to retention.ms
  // and the creation setting for cleanup.policy both survived.
  ok(h->call("kafka_update_topic_config", Json{{"clusterId", id},
                                                {"topicName", topic},
                                                {"configKey", "max.message.bytes"},
                                                {"configValue", "200000"}}));
  Json config = ok(h->call("kafka_get_topic_config", Json{{"clusterId", id}, {"topicName", topic}}));
  ASSERT_EQ(keys(config), std::vector<std::string>{"configs"});
  EXPECT_EQ(find_row(config["configs"], "name", "retention.ms"),
            Json({{"name", "retention.ms"}, {"value", "7200000"}, {"isDefault", false}}));
  EXPECT_EQ(find_row(config["configs"], "name", "max.message.bytes")["value"], "200000");
  EXPECT_EQ(find_row(config["configs"], "name", "cleanup.policy")["value"], "compact");
  // A setting nobody changed comes from the default configuration.
  EXPECT_EQ(find_row(config["configs"], "name", "segment.ms")["isDefault"], true);
  EXPECT_EQ(logs("get_topic_config completed").back()["details"], topic);

  // A non-numeric value for a numeric setting is rejected by the broker and reported as a config
  // error, not a topic error.
  Answer rejected = h->call("kafka_update_topic_config", Json{{"clusterId", id},
                                                              {"topicName", topic},
                                                              {"configKey", "retention.ms"},
                                                              {"configValue", "soon"}});
  ASSERT_TRUE(failed_with(rejected, "CONFIG_ERROR"));
  EXPECT_EQ(rejected.value["message"], "Failed to update config: InvalidConfig (Broker: Configuration is invalid)");
  EXPECT_EQ(logs("update_topic_config failed").back()["details"], rejected.value["message"]);

  // Creating the same name again fails with the broker's TopicAlreadyExists text.
  Answer again = h->call("kafka_create_topic", Json{{"clusterId", id},
                                                    {"topicName", topic},
                                                    {"numPartitions", 1},
                                                    {"replicationFactor", 1}});
  ASSERT_TRUE(failed_with(again, "TOPIC_ERROR"));
  EXPECT_EQ(again.value["message"], "Failed to create topic: TopicAlreadyExists (Broker: Topic already exists)");
  EXPECT_EQ(logs("create_topic failed").back()["details"], again.value["message"]);

  EXPECT_EQ(ok(h->call("kafka_delete_topic", Json{{"clusterId", id}, {"topicName", topic}})),
            Json({{"success", true}}));
  EXPECT_EQ(logs("delete_topic completed").back()["details"], topic);
  // Deleting a second time reaches the broker and fails as an unknown topic.
  Answer gone = h->call("kafka_delete_topic", Json{{"clusterId", id}, {"topicName", topic}});
  ASSERT_TRUE(failed_with(gone, "TOPIC_ERROR"));
  EXPECT_EQ(gone.value["message"],
            "Failed to delete topic: UnknownTopicOrPartition (Broker: Unknown topic or partition)");
  EXPECT_EQ(logs("delete_topic failed").back()["details"], gone.value["message"]);
}

TEST_F(AdminTest, CreationSettingsAndRefusedTopics) {
  REQUIRE_BROKER(env);
  std::string id = connected(*env);
  // The broker count comes from the environment, so the replication refusal works against any size
  // of test cluster.
  int nodes = std::stoi((*env)["ORVANE_BROKER_NODES"]);
  // No settings, null settings and an empty object all create a plain topic.
  for (std::optional<Json> configs : {std::optional<Json>(), std::optional<Json>(Json()), std::optional<Json>(Json::object())}) {
    std::string topic = unique_name("orvane-plain");
    create_topic(id, topic, 1, 1, configs);
    Json config = ok(h->call("kafka_get_topic_config", Json{{"clusterId", id}, {"topicName", topic}}));
    EXPECT_EQ(find_row(config["configs"], "name", "retention.ms")["isDefault"], true);
    ok(h->call("kafka_delete_topic", Json{{"clusterId", id}, {"topicName", topic}}));
  }

  struct Refusal {
    const char* what;
    int partitions;
    int replication;
    Json configs;
    const char* message;
  } refusals[] = {
      {"replication above the broker count", 1, nodes + 1, Json::object(),
       "Failed to create topic: InvalidReplicationFactor (Broker: Invalid replication factor)"},
      {"invalid setting value", 1, 1, Json{{"retention.ms", "never"}},
       "Failed to create topic: InvalidConfig (Broker: Configuration is invalid)"},
  };
  // After each refusal the topic list is checked, which shows that the failed create left no
  // partial topic behind.
  for (const auto& r : refusals) {
    std::string topic = unique_name("orvane-refused");
    Answer a = h->call("kafka_create_topic", Json{{"clusterId", id},
                                                  {"topicName", topic},
                                                  {"numPartitions", r.partitions},
                                                  {"replicationFactor", r.replication},
                                                  {"configs", r.configs}});
    ASSERT_TRUE(failed_with(a, "TOPIC_ERROR")) << r.what;
    EXPECT_EQ(a.value["message"], r.message) << r.what;
    Answer listed = h->call("kafka_list_topics", Json{{"clusterId", id}});
    EXPECT_TRUE(find_row(listed.value["topics"], "name", topic).is_null()) << r.what;
  }
}

TEST_F(AdminTest, UnknownTopicsAreNotFoundButTheirConfigurationIsEmpty) {
  REQUIRE_BROKER(env);
  std::string id = connected(*env);
  std::string topic = unique_name("orders");
  create_topic(id, topic, 1, 1);

  std::string upper = topic;
  // Only the case differs from a real topic, and it must still count as missing, so names are
  // compared case-sensitively.
  std::transform(upper.begin(), upper.end(), upper.begin(), ::toupper);
  for (const std::string& missing : {upper, unique_name("never-created")}) {
    Answer a = h->call("kafka_get_topic_details", Json{{"clusterId", id}, {"topicName", missing}});
    ASSERT_TRUE(failed_with(a, "TOPIC_ERROR")) << missing;
    EXPECT_EQ(a.value["message"], "Topic not found: " + missing);
    EXPECT_EQ(logs("get_topic_details failed").back()["details"], a.value["message"]);

    // Reading the configuration of a missing topic succeeds with an empty list, unlike the details
    // call.
    Json config = ok(h->call("kafka_get_topic_config", Json{{"clusterId", id}, {"topicName", missing}}));
    EXPECT_EQ(config, Json({{"configs", Json::array()}}));
  }
  // Looking a topic up never creates it.
  Json listed = ok(h->call("kafka_list_topics", Json{{"clusterId", id}}));
  EXPECT_TRUE(find_row(listed["topics"], "name", upper).is_null());
  ok(h->call("kafka_delete_topic", Json{{"clusterId", id}, {"topicName", topic}}));
}

TEST_F(AdminTest, AnEmptyTopicNameIsAConfigErrorNotACrash) {
  REQUIRE_BROKER(env);
  std::string id = connected(*env);
  // A name that starts with NUL is empty for librdkafka as well.
  for (const std::string& name : {std::string(), std::string("\0abc", 4)}) {
    Answer read = h->call("kafka_get_topic_config", Json{{"clusterId", id}, {"topicName", name}});
    EXPECT_TRUE(failed_with(read, "CONFIG_ERROR")) << read.value.dump();
    Answer update = h->call("kafka_update_topic_config",
                            Json{{"clusterId", id}, {"topicName", name}, {"configKey", "retention.ms"}, {"configValue", "1000"}});
    EXPECT_TRUE(failed_with(update, "CONFIG_ERROR")) << update.value.dump();
    // The update's message must contain the admin-request creation error prefix, which shows it
    // failed before any request went out.
    EXPECT_NE(update.value["message"].get<std::string>().find("Admin operation creation error: "), std::string::npos);
  }
  // The program still answers.
  ok(h->call("kafka_list_topics", Json{{"clusterId", id}}));
}

TEST_F(AdminTest, ReadOnlyAndUnconnectedClustersAreRefused) {
  REQUIRE_BROKER(env);
  std::string ro = connected(*env, /*read_only=*/true);
  std::string topic = unique_name("orvane-guarded");
  // This differs from idle below only by the trailing true, and it gets READ_ONLY rather than
  // NOT_CONNECTED.
  std::string unconnected = save("saved, never connected", settings_for(*env, Access::Plaintext).save, true);
  // The sink is cleared so the later log count covers only these calls.
  h->sink.clear();
  const Json changes[] = {
      Json{{"command", "kafka_create_topic"}, {"numPartitions", 1}, {"replicationFactor", 1}},
      Json{{"command", "kafka_delete_topic"}},
      Json{{"command", "kafka_update_topic_config"}, {"configKey", "retention.ms"}, {"configValue", "1"}},
  };
  for (Json args : changes) {
    // The command name is taken out of the object, so the remaining fields are exactly the call's
    // arguments.
    std::string command = args["command"];
    args.erase("command");
    args["topicName"] = topic;
    for (const std::string& cluster : {ro, unconnected}) {
      args["clusterId"] = cluster;
      Answer a = h->call(command, args);
      ASSERT_TRUE(failed_with(a, "READ_ONLY")) << command;
      EXPECT_EQ(a.value["message"], "Cluster is in read-only mode: " + cluster);
    }
    args["clusterId"] = "not-in-the-store";
    // An id that is not saved at all gives NOT_FOUND for every change command.
    EXPECT_TRUE(failed_with(h->call(command, args), "NOT_FOUND")) << command;
  }
  // Reading a read-only cluster is fine, and nothing was created.
  Json listed = ok(h->call("kafka_list_topics", Json{{"clusterId", ro}}));
  EXPECT_TRUE(find_row(listed["topics"], "name", topic).is_null());
  // The one log entry is the list_topics success just above, so none of the refusals was logged.
  EXPECT_EQ(h->sink.logs().size(), 1u) << "refusals are not reported";

  // A writable cluster that is not connected.
  std::string idle = save("idle", settings_for(*env, Access::Plaintext).save);
  h->sink.clear();
  const char* not_connected[] = {"kafka_create_topic", "kafka_delete_topic", "kafka_update_topic_config",
                                 "kafka_get_topic_config"};
  for (const char* command : not_connected) {
    Json args{{"clusterId", idle}, {"topicName", topic}, {"numPartitions", 1}, {"replicationFactor", 1},
              {"configKey", "k"}, {"configValue", "v"}};
    Answer a = h->call(command, args);
    ASSERT_TRUE(failed_with(a, "NOT_CONNECTED")) << command;
    EXPECT_EQ(a.value["message"], "Cluster not connected: " + idle);
  }
  EXPECT_TRUE(h->sink.logs().empty());
  // Details and listing fail differently, with TOPIC_ERROR and CONNECTION_ERROR, and unlike the
  // calls above each of them writes one failure log entry.
  Answer details = h->call("kafka_get_topic_details", Json{{"clusterId", idle}, {"topicName", topic}});
  EXPECT_TRUE(failed_with(details, "TOPIC_ERROR"));
  Answer listing = h->call("kafka_list_topics", Json{{"clusterId", idle}});
  EXPECT_TRUE(failed_with(listing, "CONNECTION_ERROR"));
  EXPECT_EQ(listing.value["message"], "Cluster not connected: " + idle);
  EXPECT_EQ(logs("get_topic_details failed").size(), 1u);
  EXPECT_EQ(logs("list_topics failed").size(), 1u);
}

}  // namespace
