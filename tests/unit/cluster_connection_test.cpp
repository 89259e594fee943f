// Runs before the cluster store tests, the last of which breaks the store lock for the process.
// The connection manager and the connection commands where no broker is needed:
// lookups of unknown clusters, refusals before any client exists, and disconnect
// stopping a cluster's consumers.
#include <gtest/gtest.h>
#include <unistd.h>

#include <boost/asio/co_spawn.hpp>

#include <filesystem>
#include <future>
#include <thread>

#include "support.h"

using namespace orvane;
using orvane::testing::Harness;
using namespace std::chrono_literals;
namespace fs = std::filesystem;

namespace {

// Each test points XDG_CONFIG_HOME at its own folder, named by process id and test name, so saved
// clusters never carry over; the folder is removed both before and after the test.
class ConnectionTest : public ::testing::Test {
 protected:
  fs::path dir;
  Harness h;

  void SetUp() override {
    dir = fs::temp_directory_path() / ("orvane-connection-" + std::to_string(::getpid()) + "-" +
                                       ::testing::UnitTest::GetInstance()->current_test_info()->name());
    fs::remove_all(dir);
    setenv("XDG_CONFIG_HOME", dir.c_str(), 1);
  }
  void TearDown() override { fs::remove_all(dir); }

  // The name is forced to "c", and the id the save command generated is returned.
  std::string save(Json settings) {
    settings["name"] = "c";
    auto a = h.call("kafka_save_cluster", settings);
    EXPECT_TRUE(a.ok) << a.value.dump();
    return a.value["clusterId"];
  }

  ActiveConsumer consumer(std::string id, std::string cluster) {
    ActiveConsumer c;
    c.consumerId = std::move(id);
    c.clusterId = std::move(cluster);
    c.topic = "t";
    return c;
  }

  // The consumer map is shared with stop_all_for_cluster, which the last test runs concurrently,
  // so inserts take its mutex.
  void insert(ActiveConsumer c) {
    std::lock_guard lock(h.env.consumerState->mutex);
    std::string id = c.consumerId;
    h.env.consumerState->consumers.emplace(id, std::move(c));
  }
};

TEST_F(ConnectionTest, LookupsOfAnUnconnectedClusterNameTheIdExactly) {
  auto& m = *h.env.multiState;
  // Ids match exactly: "ABC" is a different cluster from "abc", and an empty id leaves nothing
  // after the colon.
  for (std::string id : {"abc", "ABC", ""}) {
    auto admin = m.get_admin_client(id);
    ASSERT_FALSE(admin);
    EXPECT_EQ(admin.error(), "Cluster not connected: " + id);
    EXPECT_FALSE(m.get_producer(id));
    EXPECT_FALSE(m.get_client_config(id));
    auto removed = m.disconnect(id);
    ASSERT_FALSE(removed);
    EXPECT_EQ(removed.error(), "Cluster not connected: " + id);
  }
  // with_consumer is a coroutine, so it runs on the runtime's executor while the test blocks on a
  // promise; the query is never reached.
  auto query = [](kafka::ClientHandle) -> boost::asio::awaitable<Result<int>> { co_return 1; };
  std::optional<std::string> error;
  auto run = [&]() -> boost::asio::awaitable<void> {
    auto r = co_await m.with_consumer("x", query);
    if (!r) error = r.error();
  };
  std::promise<void> done;
  // The completion handler runs whether or not an exception occurred, so done is always set.
  boost::asio::co_spawn(h.runtime.executor(), run(), [&done](std::exception_ptr) { done.set_value(); });
  done.get_future().get();
  EXPECT_EQ(error, "Cluster not connected: x");
}

TEST_F(ConnectionTest, ConnectRefusesUnknownClustersAndMismatchedSettings) {
  auto missing = h.call("kafka_connect", Json{{"clusterId", "no-such-id"}});
  ASSERT_FALSE(missing.ok);
  // An unknown id fails as NOT_FOUND before anything is logged.
  EXPECT_EQ(missing.value, Json({{"code", "NOT_FOUND"}, {"message", "Cluster not found: no-such-id"}}));
  EXPECT_TRUE(h.sink.logs().empty());

  // The save accepts None with a Sasl config; the mismatch is only refused at connect, with the
  // client-config text.
  std::string id = save(Json{{"bootstrapServers", Json::array({"127.0.0.1:1"})},
                             {"authMethod", "NONE"},
                             {"authConfig", Json{{"type", "Sasl"}, {"username", "u"}}}});
  h.sink.clear();
  auto refused = h.call("kafka_connect", Json{{"clusterId", id}, {"password", "pw"}});
  ASSERT_FALSE(refused.ok);
  const std::string text = "Auth method 'None' requires AuthConfig::None, but a different config was provided";
  EXPECT_EQ(refused.value, Json({{"code", "CONNECTION_ERROR"}, {"message", text}}));
  auto logs = h.sink.logs();
  ASSERT_EQ(logs.size(), 1u);
  EXPECT_EQ(logs[0]["message"], "connect failed");
  EXPECT_EQ(logs[0]["clusterId"], id);
  EXPECT_EQ(logs[0]["details"], text);
  // After the refusal, no admin client is registered for the cluster.
  EXPECT_FALSE(h.env.multiState->get_admin_client(id));

  // test_connection has no cluster id, so its log entry carries a null clusterId.
  auto tested = h.call("kafka_test_connection", Json{{"bootstrapServers", Json::array({"x:1"})},
                                                     {"authMethod", "SSL"},
                                                     {"authConfig", Json{{"type", "None"}}}});
  ASSERT_FALSE(tested.ok);
  EXPECT_EQ(tested.value["code"], "CONNECTION_ERROR");
  logs = h.sink.logs();
  ASSERT_EQ(logs.size(), 2u);
  EXPECT_EQ(logs[1]["message"], "test_connection failed");
  EXPECT_TRUE(logs[1]["clusterId"].is_null());
}

TEST_F(ConnectionTest, HealthCheckOfAnUnconnectedClusterFailsWithoutReporting) {
  auto a = h.call("kafka_health_check", Json{{"clusterId", "gone"}});
  ASSERT_FALSE(a.ok);
  EXPECT_EQ(a.value, Json({{"code", "CONNECTION_ERROR"}, {"message", "Cluster not connected: gone"}}));
  EXPECT_TRUE(h.sink.logs().empty());
}

// Of the connection commands here, a failed health check is the only one that logs nothing.
TEST_F(ConnectionTest, DisconnectStopsAndRemovesOnlyThatClustersConsumersEvenWhenNotConnected) {
  insert(consumer("a1", "abc"));
  insert(consumer("a2", "abc"));
  insert(consumer("b1", "ABC"));
  // The stop flags are copied out first because the stopped consumers leave the map, and these
  // shared handles are then the only way to observe them.
  auto a1 = h.env.consumerState->consumers.at("a1").stop;
  auto b1 = h.env.consumerState->consumers.at("b1").stop;

  auto t0 = std::chrono::steady_clock::now();
  auto a = h.call("kafka_disconnect", Json{{"clusterId", "abc"}});
  // Even for a cluster that was never connected, stopping its consumers still takes at least 100
  // ms.
  EXPECT_GE(std::chrono::steady_clock::now() - t0, 100ms);
  ASSERT_FALSE(a.ok);
  EXPECT_EQ(a.value, Json({{"code", "CONNECTION_ERROR"}, {"message", "Cluster not connected: abc"}}));
  auto logs = h.sink.logs();
  ASSERT_EQ(logs.size(), 1u);
  EXPECT_EQ(logs[0]["message"], "disconnect failed");
  EXPECT_EQ(logs[0]["clusterId"], "abc");

  // Only "abc" consumers are stopped; "ABC" is untouched.
  EXPECT_TRUE(a1->load());
  EXPECT_FALSE(b1->load());
  std::lock_guard lock(h.env.consumerState->mutex);
  EXPECT_EQ(h.env.consumerState->consumers.size(), 1u);
  EXPECT_TRUE(h.env.consumerState->consumers.count("b1"));
}

TEST_F(ConnectionTest, StopAllForClusterAlsoStopsConsumersStartedDuringItsWait) {
  insert(consumer("early", "c"));
  auto early = h.env.consumerState->consumers.at("early").stop;
  std::promise<void> done;
  boost::asio::co_spawn(h.runtime.executor(), h.env.consumerState->stop_all_for_cluster("c"),
                        [&done](std::exception_ptr) { done.set_value(); });
  // The 20 ms sleep lets the stop begin its wait after flagging the early consumer.
  std::this_thread::sleep_for(20ms);
  EXPECT_TRUE(early->load());
  auto late = consumer("late", "c");
  auto late_stop = late.stop;
  insert(std::move(late));
  // The late consumer is not flagged on insert, but it must be by the end, so the stop looks again
  // after its wait.
  EXPECT_FALSE(late_stop->load());
  done.get_future().get();
  EXPECT_TRUE(late_stop->load()) << "a consumer registered during the wait would run on unstopped";
  std::lock_guard lock(h.env.consumerState->mutex);
  EXPECT_TRUE(h.env.consumerState->consumers.empty());
}

}  // namespace
