// Consumer groups with real members: the test's own librdkafka consumers join a
// group, and the commands list it and describe its members.
#include <librdkafka/rdkafka.h>

#include <atomic>
#include <set>
#include <thread>

#include "broker/admin_support.h"

using namespace orvane;
using namespace orvane::testing;
using namespace std::chrono_literals;

namespace {

// A group member that keeps polling (and so stays in the group) until destroyed.
class Member {
 public:
  // Joins `group` as `client_id` and subscribes to `topic` with RD_KAFKA_PARTITION_UA, which
  // leaves partition choice to the group's assignment. The thread started last keeps polling so
  // the member stays in the group, and it drops every message it receives at once.
  Member(const BrokerEnv& env, const std::string& group, const std::string& topic, const std::string& client_id) {
    char errstr[512];
    rd_kafka_conf_t* conf = rd_kafka_conf_new();
    rd_kafka_conf_set(conf, "bootstrap.servers", env["ORVANE_BROKER_PLAINTEXT"].c_str(), errstr, sizeof errstr);
    rd_kafka_conf_set(conf, "group.id", group.c_str(), errstr, sizeof errstr);
    rd_kafka_conf_set(conf, "client.id", client_id.c_str(), errstr, sizeof errstr);
    rd_kafka_conf_set_log_cb(conf, [](const rd_kafka_t*, int, const char*, const char*) {});
    rk_ = rd_kafka_new(RD_KAFKA_CONSUMER, conf, errstr, sizeof errstr);
    // Redirects the main queue to the consumer queue, so the polling thread's
    // rd_kafka_consumer_poll also serves the client's callbacks.
    rd_kafka_poll_set_consumer(rk_);
    rd_kafka_topic_partition_list_t* topics = rd_kafka_topic_partition_list_new(1);
    rd_kafka_topic_partition_list_add(topics, topic.c_str(), RD_KAFKA_PARTITION_UA);
    rd_kafka_subscribe(rk_, topics);
    rd_kafka_topic_partition_list_destroy(topics);
    thread_ = std::thread([this] {
      while (!stop_)
        if (rd_kafka_message_t* m = rd_kafka_consumer_poll(rk_, 50)) rd_kafka_message_destroy(m);
    });
  }
  // The flag is set and the thread joined first, so that no poll is running on the handle while
  // the consumer leaves the group and the handle is destroyed.
  ~Member() {
    stop_ = true;
    thread_.join();
    rd_kafka_consumer_close(rk_);
    rd_kafka_destroy(rk_);
  }

 private:
  rd_kafka_t* rk_ = nullptr;
  std::atomic<bool> stop_{false};
  std::thread thread_;
};

// Returns the first entry whose groupId matches, or a null Json when none does; the caller's
// is_object() check reads that as not yet listed.
Json find_group(const Json& groups, const std::string& id) {
  for (const auto& g : groups)
    if (g["groupId"] == id) return g;
  return Json();
}

TEST_F(AdminTest, ConsumerGroupsWithRealMembers) {
  REQUIRE_BROKER(env);
  std::string id = connected(*env);
  std::string topic = unique_name("orvane-grouped");
  std::string group = unique_name("orvane-group");
  ok(h->call("kafka_create_topic",
             Json{{"clusterId", id}, {"topicName", topic}, {"numPartitions", 3}, {"replicationFactor", 1}}));

  Json row;
  {
    // The members live only inside this block. Leaving it destroys them, so every check after the
    // block runs with the consumers closed.
    std::vector<std::unique_ptr<Member>> members;
    for (int i = 0; i < 3; ++i)
      members.push_back(std::make_unique<Member>(*env, group, topic, "orvane-member-" + std::to_string(i)));
    // Membership settles only after the group rebalances, so the listing is retried every 100 ms
    // for up to 30 s until the group is Stable with all three members. On timeout, the exact
    // comparison below reports the last row seen.
    for (auto deadline = std::chrono::steady_clock::now() + 30s; std::chrono::steady_clock::now() < deadline;
         std::this_thread::sleep_for(100ms)) {
      Json listed = ok(h->call("kafka_list_consumer_groups", Json{{"clusterId", id}}));
      row = find_group(listed["groups"], group);
      if (row.is_object() && row["state"] == "Stable" && row["memberCount"] == 3) break;
    }
    // Nothing is ever produced to the topic in this test. The row must hold exactly these four
    // fields, with a total lag of 0.
    EXPECT_EQ(row, Json({{"groupId", group}, {"state", "Stable"}, {"memberCount", 3}, {"totalLag", 0}}));
    // A fresh listing is taken so that the newest log entry and the group count it is compared
    // against come from the same call.
    Json last = ok(h->call("kafka_list_consumer_groups", Json{{"clusterId", id}}));
    EXPECT_EQ(logs("list_consumer_groups completed").back()["details"],
              std::to_string(last["groups"].size()) + " groups");

    Json details = ok(h->call("kafka_get_consumer_group_details", Json{{"clusterId", id}, {"groupId", group}}));
    std::vector<std::string> order;
    // Collects the keys in iteration order, so the comparison below pins the answer's field order
    // as well as its field set.
    for (auto& [k, v] : details.items()) order.push_back(k);
    EXPECT_EQ(order, (std::vector<std::string>{"groupId", "state", "protocolType", "protocol", "coordinatorId",
                                               "members", "offsets", "subscribedTopics", "totalLag"}));
    EXPECT_EQ(details["groupId"], group);
    EXPECT_EQ(details["state"], "Stable");
    EXPECT_EQ(details["protocolType"], "consumer");
    EXPECT_FALSE(details["protocol"].get<std::string>().empty());
    EXPECT_EQ(details["coordinatorId"], 0);
    EXPECT_EQ(details["offsets"], Json::array());
    EXPECT_EQ(details["subscribedTopics"], Json::array());
    EXPECT_EQ(details["totalLag"], 0);
    ASSERT_EQ(details["members"].size(), 3u);
    std::set<std::string> clients;
    for (const auto& m : details["members"]) {
      EXPECT_FALSE(m["memberId"].get<std::string>().empty());
      EXPECT_FALSE(m["clientHost"].get<std::string>().empty());
      EXPECT_EQ(m["assignments"], Json::array());
      clients.insert(m["clientId"]);
    }
    EXPECT_EQ(clients, (std::set<std::string>{"orvane-member-0", "orvane-member-1", "orvane-member-2"}));
    EXPECT_EQ(logs("get_consumer_group_details completed").back()["details"], group);
  }

  // A unique name that no consumer has used, so no such group exists. The command is still
  // expected to answer with CONNECTION_ERROR.
  std::string stranger = unique_name("orvane-nobody");
  Answer missing = h->call("kafka_get_consumer_group_details", Json{{"clusterId", id}, {"groupId", stranger}});
  ASSERT_TRUE(failed_with(missing, "CONNECTION_ERROR"));
  EXPECT_EQ(missing.value["message"], "Consumer group '" + stranger + "' not found");
  EXPECT_EQ(logs("get_consumer_group_details failed").back()["details"], missing.value["message"]);

  // Both commands are sent a cluster id that was never connected, and both must fail with the same
  // error and message.
  for (const char* command : {"kafka_list_consumer_groups", "kafka_get_consumer_group_details"}) {
    Answer a = h->call(command, Json{{"clusterId", "elsewhere"}, {"groupId", group}});
    ASSERT_TRUE(failed_with(a, "CONNECTION_ERROR")) << command;
    EXPECT_EQ(a.value["message"], "Cluster not connected: elsewhere");
  }
  // The list command failed only in the loop above, so exactly one failure entry is expected for
  // it.
  EXPECT_EQ(logs("list_consumer_groups failed").size(), 1u);
  ok(h->call("kafka_delete_topic", Json{{"clusterId", id}, {"topicName", topic}}));
}

}  // namespace
