// The consuming task against librdkafka's in-process mock cluster: how it
// ends on an error librdkafka gives up on, and that brokers going away and
// coming back do not end it.
#include <gtest/gtest.h>
#include <librdkafka/rdkafka.h>
#include <librdkafka/rdkafka_mock.h>

#include <boost/asio/co_spawn.hpp>
#include <boost/asio/detached.hpp>
#include <boost/asio/strand.hpp>

#include <thread>

#include "consumer/consuming_task.h"
#include "consumer/open_consumer.h"
#include "support.h"

using namespace orvane;
using namespace std::chrono_literals;

namespace {

// Kafka protocol API key of Fetch requests, used to aim injected errors at fetches.
constexpr int16_t kFetchRequest = 1;

// Owns a producer whose configuration starts librdkafka's in-process mock cluster with one broker,
// and creates topic "t" with one partition and one replica.
class MockCluster {
 public:
  MockCluster() {
    char err[512];
    rd_kafka_conf_t* conf = rd_kafka_conf_new();
    rd_kafka_conf_set(conf, "test.mock.num.brokers", "1", err, sizeof err);
    // Drops librdkafka's log lines so test output stays quiet.
    rd_kafka_conf_set_log_cb(conf, [](const rd_kafka_t*, int, const char*, const char*) {});
    producer_ = rd_kafka_new(RD_KAFKA_PRODUCER, conf, err, sizeof err);
    cluster_ = rd_kafka_handle_mock_cluster(producer_);
    rd_kafka_mock_topic_create(cluster_, "t", 1, 1);
  }
  // The mock cluster belongs to the producer handle, so destroying the producer also ends the
  // cluster.
  ~MockCluster() { rd_kafka_destroy(producer_); }

  // Sends count one-byte messages. The copy flag makes librdkafka keep its own copy of the
  // literal, and flush waits up to five seconds for delivery.
  void produce(int count) {
    for (int i = 0; i < count; ++i)
      rd_kafka_producev(producer_, RD_KAFKA_V_TOPIC("t"), RD_KAFKA_V_VALUE(const_cast<char*>("v"), 1),
                        RD_KAFKA_V_MSGFLAGS(RD_KAFKA_MSG_F_COPY), RD_KAFKA_V_END);
    rd_kafka_flush(producer_, 5000);
  }
  rd_kafka_mock_cluster_t* get() const { return cluster_; }
  std::string bootstraps() const { return rd_kafka_mock_cluster_bootstraps(cluster_); }

 private:
  rd_kafka_t* producer_;
  rd_kafka_mock_cluster_t* cluster_;
};

struct TaskFixture {
  MockCluster mock;
  orvane::testing::Harness h;

  // Registers a consumer of "t" from its beginning and starts its task.
  void start() {
    kafka::ClientConfig config;
    config.set("bootstrap.servers", mock.bootstraps());
    // Quick reconnects keep the test short.
    config.set("reconnect.backoff.ms", "10");
    config.set("reconnect.backoff.max.ms", "100");
    add_consumer_properties(config, "orvane-test");
    auto consumer = open_consumer(config, ConsumerRequest{"t", StartBeginning{}, std::nullopt});
    // An ASSERT in a void helper only returns from start, so a failed open shows up later as the
    // test's wait timing out.
    ASSERT_TRUE(consumer) << consumer.error();
    ActiveConsumer entry;
    entry.consumerId = "c1";
    entry.clusterId = "cluster-1";
    entry.topic = "t";
    entry.consumer = consumer.value();
    entry.bufferLimit = 1000;
    // The entry goes into the registry first, and look_up then hands back the shared stop and
    // pause flags and the buffer limit that the task reads; a missing entry is how the tests see
    // the task end.
    h.env.consumerState->insert(entry);
    auto refs = *h.env.consumerState->look_up("c1");
    // The task runs detached on a strand of the harness's I/O context, so the test thread sees it
    // only through the sink and the registry.
    boost::asio::co_spawn(boost::asio::make_strand(h.runtime.io()),
                          consuming_task({&h.sink, "cluster-1", "t", "c1", refs.consumer, refs.pause, refs.stop,
                                          h.env.consumerState, refs.bufferLimit}),
                          boost::asio::detached);
  }

  // Sums messages across every batch event; for example, batches of 25 and 15 give 40.
  size_t delivered() const {
    size_t n = 0;
    for (auto& e : h.sink.events())
      if (e.name == "kafka-messages-batch") n += e.payload["messages"].size();
    return n;
  }

  bool registered() { return h.env.consumerState->look_up("c1").has_value(); }

  // Polls every 10 ms until pred holds and returns false once the deadline passes, so an ASSERT
  // fails instead of hanging.
  template <class Pred>
  static bool wait_until(Pred pred, std::chrono::milliseconds timeout = 15s) {
    auto deadline = std::chrono::steady_clock::now() + timeout;
    while (!pred()) {
      if (std::chrono::steady_clock::now() > deadline) return false;
      std::this_thread::sleep_for(10ms);
    }
    return true;
  }
};

}  // namespace

TEST(ConsumingTask, EndsOnAnErrorLibrdkafkaGivesUpOnAndSaysWhy) {
  TaskFixture f;
  f.mock.produce(40);
  f.start();
  ASSERT_TRUE(f.wait_until([&] { return f.delivered() == 40; }));

  // Fetching is refused for good: the task flushes, ends, leaves the registry
  // and tells the activity log.
  rd_kafka_mock_push_request_errors(f.mock.get(), kFetchRequest, 3, RD_KAFKA_RESP_ERR_TOPIC_AUTHORIZATION_FAILED,
                                    RD_KAFKA_RESP_ERR_TOPIC_AUTHORIZATION_FAILED,
                                    RD_KAFKA_RESP_ERR_TOPIC_AUTHORIZATION_FAILED);
  // The task must end by leaving the registry, with exactly one error log and that log as the last
  // sink event; the count staying at 40 shows nothing was delivered twice.
  ASSERT_TRUE(f.wait_until([&] { return !f.registered(); }));
  auto logs = f.h.sink.logs();
  ASSERT_EQ(logs.size(), 1u);
  EXPECT_EQ(logs[0]["level"], "error");
  EXPECT_EQ(logs[0]["message"], "consume failed");
  EXPECT_EQ(logs[0]["category"], "api");
  EXPECT_EQ(logs[0]["clusterId"], "cluster-1");
  EXPECT_EQ(logs[0]["details"], "TopicAuthorizationFailed (Broker: Topic authorization failed)");
  EXPECT_EQ(f.h.sink.events().back().name, "kafka-backend-log");
  EXPECT_EQ(f.delivered(), 40u);
}

TEST(ConsumingTask, KeepsReadingWhenTheBrokerGoesAwayAndComesBack) {
  TaskFixture f;
  f.mock.produce(3);
  f.start();
  ASSERT_TRUE(f.wait_until([&] { return f.delivered() == 3; }));

  // Broker 1 is down for half a second and then up, with one transport error queued for the next
  // fetch; the two new messages bring the total to 5.
  rd_kafka_mock_broker_set_down(f.mock.get(), 1);
  std::this_thread::sleep_for(500ms);
  rd_kafka_mock_broker_set_up(f.mock.get(), 1);
  // A connection reset in the middle of a fetch is no reason to stop either.
  rd_kafka_mock_push_request_errors(f.mock.get(), kFetchRequest, 1, RD_KAFKA_RESP_ERR__TRANSPORT);
  f.mock.produce(2);

  ASSERT_TRUE(f.wait_until([&] { return f.delivered() == 5; }, 20s));
  // After the outage and the reset, the task must still be registered and must have logged
  // nothing.
  EXPECT_TRUE(f.registered());
  EXPECT_TRUE(f.h.sink.logs().empty());
  // Setting the stop flag ends the task and unregisters it, and a requested stop is not logged as
  // a failure.
  f.h.env.consumerState->look_up("c1")->stop->store(true);
  EXPECT_TRUE(f.wait_until([&] { return !f.registered(); }));
  EXPECT_TRUE(f.h.sink.logs().empty());
}
