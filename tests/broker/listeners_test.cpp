// A librdkafka client reaches the test broker over every listener and authentication
// method, a wrong secret fails promptly with an authentication error, and a message
// makes the round trip over SASL_SSL. Reads the broker's env file named by
// ORVANE_BROKER_ENV (scripts/kafka/broker.sh start prints its path).
#include <gtest/gtest.h>
#include <librdkafka/rdkafka.h>

#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <fstream>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <ostream>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "broker/broker_env.h"

namespace {

using orvane::testing::BrokerEnv;

using Clock = std::chrono::steady_clock;
using namespace std::chrono_literals;

// ---- librdkafka handles -------------------------------------------------------------

struct KafkaDeleter {
  // There is one overload per librdkafka handle type, so Owned<T> below calls the matching destroy
  // function. unique_ptr never calls the deleter for a null pointer.
  void operator()(rd_kafka_t* rk) const { rd_kafka_destroy(rk); }
  void operator()(rd_kafka_conf_t* conf) const { rd_kafka_conf_destroy(conf); }
  void operator()(rd_kafka_queue_t* queue) const { rd_kafka_queue_destroy(queue); }
  void operator()(rd_kafka_event_t* event) const { rd_kafka_event_destroy(event); }
  void operator()(const rd_kafka_metadata_t* md) const { rd_kafka_metadata_destroy(md); }
  void operator()(rd_kafka_message_t* msg) const { rd_kafka_message_destroy(msg); }
  void operator()(rd_kafka_NewTopic_t* topic) const { rd_kafka_NewTopic_destroy(topic); }
  void operator()(rd_kafka_DeleteTopic_t* topic) const { rd_kafka_DeleteTopic_destroy(topic); }
  void operator()(rd_kafka_topic_partition_list_t* list) const {
    rd_kafka_topic_partition_list_destroy(list);
  }
};
// Owns a librdkafka handle. For example, Owned<rd_kafka_queue_t> destroys its queue with
// rd_kafka_queue_destroy when it goes out of scope.
template <typename T>
using Owned = std::unique_ptr<T, KafkaDeleter>;

// Errors that librdkafka reports through the error callback, kept for assertions.
// Outlives the client it is attached to.
class ClientErrors {
 public:
  // Called from the error callback. A null reason is stored as an empty string so that text() can
  // append it.
  void add(rd_kafka_resp_err_t err, const char* reason) {
    std::lock_guard lock(mutex_);
    seen_.emplace_back(err, reason ? reason : "");
  }
  bool has(rd_kafka_resp_err_t err) const {
    std::lock_guard lock(mutex_);
    for (const auto& [code, reason] : seen_) {
      if (code == err) return true;
    }
    return false;
  }
  // Renders each error as an indented line "NAME: reason", ready to append to an assertion
  // message, or " (no client errors)" when none were recorded. The leading newline or space keeps
  // it apart from the text it follows.
  std::string text() const {
    std::lock_guard lock(mutex_);
    std::string out;
    for (const auto& [code, reason] : seen_) {
      out += std::string("\n  ") + rd_kafka_err2name(code) + ": " + reason;
    }
    return out.empty() ? " (no client errors)" : out;
  }

 private:
  // Serialises add, has and text, since the callback and the test's checks need not run on the
  // same thread.
  mutable std::mutex mutex_;
  std::vector<std::pair<rd_kafka_resp_err_t, std::string>> seen_;
};

using Settings = std::vector<std::pair<std::string, std::string>>;

// Builds a client; on failure returns null and says why in `error`.
Owned<rd_kafka_t> make_client(rd_kafka_type_t type, const Settings& settings,
                              ClientErrors& errors, std::string& error,
                              void (*dr_msg_cb)(rd_kafka_t*, const rd_kafka_message_t*,
                                                void*) = nullptr) {
  // Applies the settings in order and stops at the first key librdkafka rejects, naming that key
  // in `error`. The configuration's owner then destroys it.
  char errstr[512];
  Owned<rd_kafka_conf_t> conf(rd_kafka_conf_new());
  for (const auto& [key, value] : settings) {
    if (rd_kafka_conf_set(conf.get(), key.c_str(), value.c_str(), errstr, sizeof errstr) !=
        RD_KAFKA_CONF_OK) {
      error = key + ": " + errstr;
      return nullptr;
    }
  }
  // The error callback receives this pointer as its opaque argument and records each error there.
  rd_kafka_conf_set_opaque(conf.get(), &errors);
  rd_kafka_conf_set_error_cb(conf.get(), [](rd_kafka_t*, int err, const char* reason,
                                            void* opaque) {
    static_cast<ClientErrors*>(opaque)->add(static_cast<rd_kafka_resp_err_t>(err), reason);
  });
  // Failures reach the test through the error callback; the log would only repeat them.
  rd_kafka_conf_set_log_cb(conf.get(), [](const rd_kafka_t*, int, const char*, const char*) {});
  // A delivery report callback is installed only when the caller passes one.
  if (dr_msg_cb != nullptr) rd_kafka_conf_set_dr_msg_cb(conf.get(), dr_msg_cb);
  Owned<rd_kafka_t> rk(rd_kafka_new(type, conf.get(), errstr, sizeof errstr));
  // rd_kafka_new takes the configuration only on success. On failure, conf is still owned here and
  // is destroyed on return, which is why the release below comes after this check.
  if (!rk) {
    error = std::string("rd_kafka_new: ") + errstr;
    return nullptr;
  }
  conf.release();  // rd_kafka_new took it
  return rk;
}

// ---- listeners and credentials ------------------------------------------------------

struct ListenerCase {
  const char* name;
  const char* protocol;     // security.protocol, also the env key suffix of its bootstrap
  const char* mechanism;    // sasl.mechanism, or null
  const char* credentials;  // env key infix of user/password: PLAIN, SCRAM256, SCRAM512
  bool client_certificate;
};

// Builds the settings for one listener from the env file. For SASL_SSL with credentials SCRAM512,
// it reads ORVANE_BROKER_SASL_SSL for the bootstrap and ORVANE_BROKER_SCRAM512_USER and
// ORVANE_BROKER_SCRAM512_PASSWORD for the login.
Settings client_settings(const BrokerEnv& env, const ListenerCase& c) {
  Settings s = {{"bootstrap.servers", env[std::string("ORVANE_BROKER_") + c.protocol]},
                {"security.protocol", c.protocol},
                {"client.id", "orvane-listeners-test"}};
  if (c.mechanism != nullptr) {
    const std::string prefix = std::string("ORVANE_BROKER_") + c.credentials;
    s.push_back({"sasl.mechanism", c.mechanism});
    s.push_back({"sasl.username", env[prefix + "_USER"]});
    s.push_back({"sasl.password", env[prefix + "_PASSWORD"]});
  }
  // Matches SSL and SASL_SSL but neither plaintext protocol, so only TLS listeners get the CA
  // file.
  if (std::string(c.protocol).find("SSL") != std::string::npos) {
    s.push_back({"ssl.ca.location", env["ORVANE_BROKER_CA"]});
  }
  // Only the SslClientCertificate case sets this. The rejected-client table leaves it off on the
  // SSL listener to get refused.
  if (c.client_certificate) {
    s.push_back({"ssl.certificate.location", env["ORVANE_BROKER_CLIENT_CERT"]});
    s.push_back({"ssl.key.location", env["ORVANE_BROKER_CLIENT_KEY"]});
  }
  return s;
}

// Replaces the value of the first setting with this key, or appends the key when absent, so
// overriding a setting never adds a second entry.
void set(Settings& s, const std::string& key, const std::string& value) {
  for (auto& [k, v] : s) {
    if (k == key) {
      v = value;
      return;
    }
  }
  s.emplace_back(key, value);
}

// Splits on `sep` without trimming. "h1:9092,h2:9092" gives two items, an empty string gives none,
// and a trailing separator adds no empty item.
std::vector<std::string> split(const std::string& list, char sep) {
  std::vector<std::string> out;
  std::stringstream in(list);
  for (std::string item; std::getline(in, item, sep);) out.push_back(item);
  return out;
}

// One case per combination of protocol and SASL mechanism under test. The SSL case authenticates
// with a client certificate instead of SASL.
const ListenerCase kListeners[] = {
    {"Plaintext", "PLAINTEXT", nullptr, nullptr, false},
    {"SaslPlaintextPlain", "SASL_PLAINTEXT", "PLAIN", "PLAIN", false},
    {"SaslPlaintextScramSha256", "SASL_PLAINTEXT", "SCRAM-SHA-256", "SCRAM256", false},
    {"SaslPlaintextScramSha512", "SASL_PLAINTEXT", "SCRAM-SHA-512", "SCRAM512", false},
    {"SslClientCertificate", "SSL", nullptr, nullptr, true},
    {"SaslSslPlain", "SASL_SSL", "PLAIN", "PLAIN", false},
    {"SaslSslScramSha256", "SASL_SSL", "SCRAM-SHA-256", "SCRAM256", false},
    {"SaslSslScramSha512", "SASL_SSL", "SCRAM-SHA-512", "SCRAM512", false},
};

// gtest prints a parameter through PrintTo, so failure messages show the case name instead of the
// struct's bytes.
void PrintTo(const ListenerCase& c, std::ostream* os) { *os << c.name; }

class ListenerTest : public testing::TestWithParam<ListenerCase> {};

TEST_P(ListenerTest, FetchesMetadataListingEveryBrokerOnThisListener) {
  REQUIRE_BROKER(env);
  const ListenerCase& c = GetParam();
  ClientErrors errors;
  std::string error;
  auto rk = make_client(RD_KAFKA_PRODUCER, client_settings(*env, c), errors, error);
  ASSERT_TRUE(rk) << error;

  const rd_kafka_metadata_t* raw = nullptr;
  // Asks for all topics (the non-zero second argument) and waits up to 15000 ms. md takes the
  // result even when the call failed and raw stayed null.
  const rd_kafka_resp_err_t err = rd_kafka_metadata(rk.get(), 1, nullptr, &raw, 15000);
  Owned<const rd_kafka_metadata_t> md(raw);
  // Serves the queued error callbacks, so errors.text() below includes whatever made the request
  // fail.
  rd_kafka_poll(rk.get(), 0);
  ASSERT_EQ(err, RD_KAFKA_RESP_ERR_NO_ERROR) << rd_kafka_err2str(err) << errors.text();

  // Each broker must advertise its address on the listener the client used, or the
  // client would hop to another listener (or fail) after bootstrapping.
  const std::string bootstrap = (*env)[std::string("ORVANE_BROKER_") + c.protocol];
  const auto addresses = split(bootstrap, ',');
  // The count is compared as text, against the value the env file gives for ORVANE_BROKER_NODES.
  EXPECT_EQ(std::to_string(md->broker_cnt), (*env)["ORVANE_BROKER_NODES"]);
  for (int i = 0; i < md->broker_cnt; ++i) {
    const std::string address =
        std::string(md->brokers[i].host) + ":" + std::to_string(md->brokers[i].port);
    EXPECT_NE(std::find(addresses.begin(), addresses.end(), address), addresses.end())
        << "broker " << md->brokers[i].id << " advertises " << address << ", not in "
        << bootstrap;
  }
}

INSTANTIATE_TEST_SUITE_P(EveryListener, ListenerTest, testing::ValuesIn(kListeners),
                         [](const auto& info) { return std::string(info.param.name); });

// ---- rejected clients ---------------------------------------------------------------

struct RejectedCase {
  const char* name;
  // Only the connection fields are used. Its name stays empty because the outer name labels the
  // test.
  ListenerCase listener;
  bool wrong_password;
  // The error code that must reach the error callback within the wait below.
  rd_kafka_resp_err_t expected;
};

// The wrong-password cases spread over both SASL protocols. The last case connects to the SSL
// listener without the client certificate it expects.
const RejectedCase kRejected[] = {
    {"WrongPlainPassword", {"", "SASL_PLAINTEXT", "PLAIN", "PLAIN", false}, true,
     RD_KAFKA_RESP_ERR__AUTHENTICATION},
    {"WrongScramSha256Password", {"", "SASL_SSL", "SCRAM-SHA-256", "SCRAM256", false}, true,
     RD_KAFKA_RESP_ERR__AUTHENTICATION},
    {"WrongScramSha512Password", {"", "SASL_PLAINTEXT", "SCRAM-SHA-512", "SCRAM512", false},
     true, RD_KAFKA_RESP_ERR__AUTHENTICATION},
    // With TLS 1.3 the broker's refusal arrives after the handshake, as a failed read.
    {"SslWithoutClientCertificate", {"", "SSL", nullptr, nullptr, false}, false,
     RD_KAFKA_RESP_ERR__TRANSPORT},
};

void PrintTo(const RejectedCase& c, std::ostream* os) { *os << c.name; }

class RejectedClientTest : public testing::TestWithParam<RejectedCase> {};

TEST_P(RejectedClientTest, FailsPromptlyWithTheReason) {
  REQUIRE_BROKER(env);
  const RejectedCase& c = GetParam();
  Settings settings = client_settings(*env, c.listener);
  // Overwrites the password from the env file so that the SASL handshake is refused.
  if (c.wrong_password) set(settings, "sasl.password", "not-the-password");
  ClientErrors errors;
  std::string error;
  auto rk = make_client(RD_KAFKA_PRODUCER, settings, errors, error);
  ASSERT_TRUE(rk) << error;

  // The client connects as soon as it exists; the refusal reaches the error callback.
  const auto deadline = Clock::now() + 10s;
  while (!errors.has(c.expected) && Clock::now() < deadline) rd_kafka_poll(rk.get(), 50);
  // Each rd_kafka_poll in the loop above serves the error callback for up to 50 ms. The loop
  // therefore stops as soon as the expected code is recorded, or after 10 s.
  ASSERT_TRUE(errors.has(c.expected))
      << "expected " << rd_kafka_err2name(c.expected) << " within 10 s, saw:" << errors.text();
  // A transport error alone could be any lost connection, so the refusal must also mention the
  // certificate.
  if (c.expected == RD_KAFKA_RESP_ERR__TRANSPORT) {
    EXPECT_NE(errors.text().find("certificate"), std::string::npos) << errors.text();
  }

  const rd_kafka_metadata_t* raw = nullptr;
  // After the refusal, even a metadata request with a one-second wait must fail. A success would
  // mean the broker accepted the client.
  const rd_kafka_resp_err_t err = rd_kafka_metadata(rk.get(), 1, nullptr, &raw, 1000);
  Owned<const rd_kafka_metadata_t> md(raw);
  EXPECT_NE(err, RD_KAFKA_RESP_ERR_NO_ERROR) << "the broker let the client in";
}

INSTANTIATE_TEST_SUITE_P(BadCredentials, RejectedClientTest, testing::ValuesIn(kRejected),
                         [](const auto& info) { return std::string(info.param.name); });

// ---- one message over SASL_SSL ------------------------------------------------------

// Waits for one admin result event on `queue`; returns null after the timeout.
Owned<rd_kafka_event_t> wait_event(rd_kafka_queue_t* queue, std::chrono::milliseconds timeout) {
  return Owned<rd_kafka_event_t>(
      rd_kafka_queue_poll(queue, static_cast<int>(timeout.count())));
}

// Creates a topic with one partition and replication factor one. It returns an empty string on
// success, otherwise the first error found: bad arguments, no answer within 20 s, a request-level
// error or a per-topic error.
std::string create_topic(rd_kafka_t* rk, const std::string& topic) {
  char errstr[512];
  Owned<rd_kafka_NewTopic_t> nt(
      rd_kafka_NewTopic_new(topic.c_str(), 1, 1, errstr, sizeof errstr));
  if (!nt) return errstr;
  // A private queue receives only this request's result event, so wait_event cannot pick up an
  // unrelated one.
  Owned<rd_kafka_queue_t> queue(rd_kafka_queue_new(rk));
  rd_kafka_NewTopic_t* topics[] = {nt.get()};
  rd_kafka_CreateTopics(rk, topics, 1, nullptr, queue.get());
  auto ev = wait_event(queue.get(), 20s);
  if (!ev) return "no answer to CreateTopics";
  if (rd_kafka_event_error(ev.get())) return rd_kafka_event_error_string(ev.get());
  size_t n = 0;
  const auto* results =
      rd_kafka_CreateTopics_result_topics(rd_kafka_event_CreateTopics_result(ev.get()), &n);
  if (n != 1) return "CreateTopics answered for " + std::to_string(n) + " topics";
  if (rd_kafka_topic_result_error(results[0])) return rd_kafka_topic_result_error_string(results[0]);
  return "";
}

// Follows create_topic, except that an answer covering other than one topic counts as success.
std::string delete_topic(rd_kafka_t* rk, const std::string& topic) {
  Owned<rd_kafka_DeleteTopic_t> dt(rd_kafka_DeleteTopic_new(topic.c_str()));
  Owned<rd_kafka_queue_t> queue(rd_kafka_queue_new(rk));
  rd_kafka_DeleteTopic_t* topics[] = {dt.get()};
  rd_kafka_DeleteTopics(rk, topics, 1, nullptr, queue.get());
  auto ev = wait_event(queue.get(), 20s);
  if (!ev) return "no answer to DeleteTopics";
  if (rd_kafka_event_error(ev.get())) return rd_kafka_event_error_string(ev.get());
  size_t n = 0;
  const auto* results =
      rd_kafka_DeleteTopics_result_topics(rd_kafka_event_DeleteTopics_result(ev.get()), &n);
  if (n == 1 && rd_kafka_topic_result_error(results[0]))
    return rd_kafka_topic_result_error_string(results[0]);
  return "";
}

// Filled in by the delivery report callback. offset stays -1 until a report arrives.
struct Delivery {
  bool done = false;
  rd_kafka_resp_err_t err = RD_KAFKA_RESP_ERR_NO_ERROR;
  int64_t offset = -1;
};

TEST(SaslSslRoundTrip, ProducesAndConsumesOneMessage) {
  REQUIRE_BROKER(env);
  const ListenerCase listener = {"", "SASL_SSL", "SCRAM-SHA-512", "SCRAM512", false};
  // The process id and the current time in milliseconds make the topic, key, value and group
  // unique per run, so a run never reads another run's record.
  const std::string stamp = std::to_string(getpid()) + "-" +
                            std::to_string(std::chrono::system_clock::now().time_since_epoch() /
                                           std::chrono::milliseconds(1));
  const std::string topic = "orvane-listeners-roundtrip-" + stamp;
  const std::string key = "key-" + stamp;
  const std::string value = "value over SASL_SSL " + stamp;

  ClientErrors producer_errors;
  std::string error;
  // The lambda captures nothing, so it converts to the plain function pointer make_client expects.
  // It finds the Delivery through msg->_private, which carries the opaque given to
  // rd_kafka_producev.
  auto producer = make_client(
      RD_KAFKA_PRODUCER, client_settings(*env, listener), producer_errors, error,
      [](rd_kafka_t*, const rd_kafka_message_t* msg, void*) {
        auto* d = static_cast<Delivery*>(msg->_private);
        d->done = true;
        d->err = msg->err;
        d->offset = msg->offset;
      });
  ASSERT_TRUE(producer) << error;
  error = create_topic(producer.get(), topic);
  ASSERT_EQ(error, "") << producer_errors.text();

  Delivery delivery;
  // RD_KAFKA_MSG_F_COPY makes librdkafka copy the payload, so `value` need not outlive the call.
  const rd_kafka_resp_err_t perr = rd_kafka_producev(
      producer.get(), RD_KAFKA_V_TOPIC(topic.c_str()), RD_KAFKA_V_MSGFLAGS(RD_KAFKA_MSG_F_COPY),
      RD_KAFKA_V_KEY(key.data(), key.size()), RD_KAFKA_V_VALUE(const_cast<char*>(value.data()), value.size()),
      RD_KAFKA_V_OPAQUE(&delivery), RD_KAFKA_V_END);
  ASSERT_EQ(perr, RD_KAFKA_RESP_ERR_NO_ERROR) << rd_kafka_err2str(perr);
  // Waits up to 30 s and serves delivery reports on this thread, so `delivery` is filled in here
  // when the report arrives.
  rd_kafka_flush(producer.get(), 30000);
  ASSERT_TRUE(delivery.done) << "no delivery report" << producer_errors.text();
  ASSERT_EQ(delivery.err, RD_KAFKA_RESP_ERR_NO_ERROR)
      << rd_kafka_err2str(delivery.err) << producer_errors.text();
  // The topic was just created with one partition, so its first message lands at offset 0.
  EXPECT_EQ(delivery.offset, 0);

  ClientErrors consumer_errors;
  Settings consumer_settings = client_settings(*env, listener);
  set(consumer_settings, "group.id", "orvane-listeners-roundtrip-" + stamp);
  set(consumer_settings, "auto.offset.reset", "earliest");
  // The fresh group id has no committed offsets, so auto.offset.reset=earliest, set above, makes
  // the consumer start at offset 0 of the new topic.
  auto consumer = make_client(RD_KAFKA_CONSUMER, consumer_settings, consumer_errors, error);
  ASSERT_TRUE(consumer) << error;
  // Routes the main queue to the consumer queue, so rd_kafka_consumer_poll also serves the error
  // callback.
  rd_kafka_poll_set_consumer(consumer.get());
  Owned<rd_kafka_topic_partition_list_t> subscription(rd_kafka_topic_partition_list_new(1));
  rd_kafka_topic_partition_list_add(subscription.get(), topic.c_str(), RD_KAFKA_PARTITION_UA);
  ASSERT_EQ(rd_kafka_subscribe(consumer.get(), subscription.get()), RD_KAFKA_RESP_ERR_NO_ERROR);

  std::string got_key, got_value, last_error;
  int64_t got_offset = -1;
  const auto deadline = Clock::now() + 30s;
  // Polls in 200 ms steps for up to 30 s. Messages that carry an error are kept for the failure
  // report and skipped, and the first real message ends the loop.
  while (got_offset < 0 && Clock::now() < deadline) {
    Owned<rd_kafka_message_t> msg(rd_kafka_consumer_poll(consumer.get(), 200));
    if (!msg) continue;
    if (msg->err) {
      last_error = rd_kafka_message_errstr(msg.get());
      continue;
    }
    got_key.assign(static_cast<const char*>(msg->key), msg->key_len);
    got_value.assign(static_cast<const char*>(msg->payload), msg->len);
    got_offset = msg->offset;
  }
  // Closing before destroying makes the consumer leave its group. reset then destroys it while
  // consumer_errors is still alive.
  rd_kafka_consumer_close(consumer.get());
  consumer.reset();

  EXPECT_EQ(got_offset, 0) << "nothing consumed within 30 s; last error: " << last_error
                           << consumer_errors.text();
  EXPECT_EQ(got_key, key);
  EXPECT_EQ(got_value, value);
  EXPECT_EQ(delete_topic(producer.get(), topic), "");
}

}  // namespace
