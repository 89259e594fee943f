// The three-node broker (ORVANE_BROKER3_ENV): the controller among several brokers,
// a replication factor above the broker count, and under-replicated partitions while
// one broker is down.
#include <cstdlib>
#include <set>
#include <thread>

#include "broker/admin_support.h"

using namespace orvane;
using namespace orvane::testing;
using namespace std::chrono_literals;

namespace {

// Stops one node for the life of the guard; starting it again waits until it runs.
class StoppedNode {
 public:
  // The node is stopped as soon as the guard is built, and ok() reports whether the stop script
  // exited with 0.
  StoppedNode(const BrokerEnv& env, int node) : env_(env), node_(node) { ok_ = script("stop-node") == 0; }
  // Restarting in the destructor brings the node back even when an assertion leaves the scope
  // early.
  ~StoppedNode() { restart(); }
  bool ok() const { return ok_; }
  bool restart() {
    // stopped_ is cleared on the first call, so an explicit restart makes the destructor do
    // nothing.
    if (!stopped_) return true;
    stopped_ = false;
    return script("start-node") == 0;
  }

 private:
  int script(const char* command) {
    // The script's output is discarded. Only the exit status from std::system is used, and 0
    // counts as success.
    std::string cmd = env_["ORVANE_BROKER_SCRIPT"] + " " + command + " " + std::to_string(node_) + " --dir " +
                      env_["ORVANE_BROKER_DIR"] + " >/dev/null 2>&1";
    return std::system(cmd.c_str());
  }
  const BrokerEnv& env_;
  int node_;
  bool ok_ = false;
  bool stopped_ = true;
};

std::set<int> ids(const Json& brokers) {
  std::set<int> out;
  // A set makes the comparison ignore the order in which brokers are listed.
  for (const auto& b : brokers) out.insert(b["id"].get<int>());
  return out;
}

// Polls the cluster overview until `done` holds or 30 s pass; answers the last one.
template <class Done>
Json poll_cluster(AdminTest& t, Harness& h, const std::string& id, Done done) {
  Json info;
  for (auto deadline = std::chrono::steady_clock::now() + 30s; std::chrono::steady_clock::now() < deadline;
       std::this_thread::sleep_for(200ms)) {
    Answer a = h.call("kafka_get_cluster_info", Json{{"clusterId", id}});
    // A failed call keeps the previous answer. If no call succeeds, an empty Json is returned.
    if (a.ok) info = a.value;
    if (a.ok && done(info)) break;
  }
  (void)t;
  return info;
}

class ThreeNodes : public AdminTest {};

TEST_F(ThreeNodes, ControllerReplicationAndUnderReplicatedPartitions) {
  REQUIRE_BROKER3(env);
  std::string id = connected(*env);
  Json connected_answer = ok(connect(id));
  // The connect answer must count all three brokers and name one of them as controller.
  EXPECT_EQ(connected_answer["brokerCount"], 3);
  const std::set<int> nodes = {1, 2, 3};
  EXPECT_TRUE(nodes.count(connected_answer["controllerId"].get<int>())) << connected_answer.dump();

  Json info = ok(h->call("kafka_get_cluster_info", Json{{"clusterId", id}}));
  EXPECT_EQ(ids(info["brokers"]), nodes);
  int marked = 0;
  for (const auto& b : info["brokers"]) {
    EXPECT_EQ(b["isController"], b["id"] == info["controllerId"]);
    marked += b["isController"].get<bool>();
  }
  // Exactly one broker in the overview may carry the controller flag.
  EXPECT_EQ(marked, 1);

  std::string topic = unique_name("orvane-replicated");
  ok(h->call("kafka_create_topic",
             Json{{"clusterId", id}, {"topicName", topic}, {"numPartitions", 2}, {"replicationFactor", 3}}));
  // A factor of 4 asks for more replicas than the three brokers can hold.
  Answer too_many = h->call("kafka_create_topic", Json{{"clusterId", id},
                                                       {"topicName", unique_name("orvane-too-many")},
                                                       {"numPartitions", 1},
                                                       {"replicationFactor", 4}});
  ASSERT_TRUE(failed_with(too_many, "TOPIC_ERROR"));
  EXPECT_EQ(too_many.value["message"],
            "Failed to create topic: InvalidReplicationFactor (Broker: Invalid replication factor)");

  Json details = ok(h->call("kafka_get_topic_details", Json{{"clusterId", id}, {"topicName", topic}}));
  EXPECT_EQ(details["replicationFactor"], 3);
  // With factor 3 on three brokers, every partition starts with all three replicas in sync.
  for (const auto& p : details["partitions"]) EXPECT_EQ(p["isr"].size(), 3u) << details.dump();

  {
    // Node 1 is the only KRaft voter; a broker-only node can go.
    StoppedNode down(*env, 3);
    ASSERT_TRUE(down.ok());
    // Both partitions have a replica on node 3, so losing it makes at least 2 partitions
    // under-replicated.
    Json degraded = poll_cluster(*this, *h, id, [](const Json& i) {
      return i["brokers"].size() == 2 && i["underReplicatedPartitions"].get<uint64_t>() >= 2;
    });
    EXPECT_EQ(ids(degraded["brokers"]), (std::set<int>{1, 2})) << degraded.dump();
    EXPECT_GE(degraded["underReplicatedPartitions"].get<uint64_t>(), 2u) << degraded.dump();
    EXPECT_NE(degraded["controllerId"], 3) << "a stopped broker named as controller";

    Json brokers = ok(h->call("kafka_list_brokers", Json{{"clusterId", id}}));
    EXPECT_EQ(ids(brokers["brokers"]), (std::set<int>{1, 2}));
    Json partial = ok(h->call("kafka_get_topic_details", Json{{"clusterId", id}, {"topicName", topic}}));
    for (const auto& p : partial["partitions"]) {
      EXPECT_EQ(p["replicas"].size(), 3u);
      // The replica list still names all three brokers, while the in-sync set drops to the two
      // that remain.
      EXPECT_EQ(p["isr"].size(), 2u) << partial.dump();
    }
    ASSERT_TRUE(down.restart());
  }
  // The overview is polled again until node 3 is back and its replicas have caught up.
  Json healed = poll_cluster(*this, *h, id, [](const Json& i) {
    return i["brokers"].size() == 3 && i["underReplicatedPartitions"] == 0;
  });
  EXPECT_EQ(healed["brokers"].size(), 3u) << healed.dump();
  EXPECT_EQ(healed["underReplicatedPartitions"], 0) << healed.dump();
  ok(h->call("kafka_delete_topic", Json{{"clusterId", id}, {"topicName", topic}}));
}

}  // namespace
