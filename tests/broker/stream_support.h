/*
 * RawClient wraps one librdkafka producer handle that serves both for writing records and for
 * Admin API requests. Each admin request gets its own queue, while delivery reports come back
 * through the configured callback into per-record slots that produce owns. create_topic blocks
 * until the new partitions have leaders, so a produce that follows does not meet a leaderless
 * partition. StreamTest adds calls on the harness h that start and stop consumers. It also adds
 * readers that filter the harness sink's recorded events by consumer id, and waits that poll those
 * readers until enough has arrived.
 */
#pragma once
// For the streaming tests: a plain librdkafka client that makes topics and
// writes exactly the records a test needs (null values, binary header names,
// chosen times), and a fixture that starts consumers through the dispatcher
// and reads their events.
#include <librdkafka/rdkafka.h>

#include <chrono>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "broker/admin_support.h"
#include "core/time_util.h"

namespace orvane::testing {

struct RawHeader {
  // nullopt is sent as a null header value, which is distinct from an empty string.
  std::string name;
  std::optional<std::string> value;
};

struct RawRecord {
  // nullopt becomes RD_KAFKA_PARTITION_UA, so the producer's partitioner picks the partition.
  std::optional<int32_t> partition;
  // nullopt sends a null key. An empty string sends a zero-length key with a non-null pointer.
  std::optional<std::string> key;
  std::optional<std::string> value;
  std::vector<RawHeader> headers;
  int64_t timestampMs = 0;  // 0: the producer's clock
};

// A plaintext producer that also speaks the Admin API.
class RawClient {
 public:
  explicit RawClient(const BrokerEnv& env) {
    char err[512];
    rd_kafka_conf_t* conf = rd_kafka_conf_new();
    // The results of rd_kafka_conf_set are not checked, so a bad setting only surfaces later
    // through rd_kafka_new or the broker.
    rd_kafka_conf_set(conf, "bootstrap.servers", env["ORVANE_BROKER_PLAINTEXT"].c_str(), err, sizeof err);
    rd_kafka_conf_set(conf, "linger.ms", "5", err, sizeof err);
    // An empty log callback keeps librdkafka's log lines out of the test output.
    rd_kafka_conf_set_log_cb(conf, [](const rd_kafka_t*, int, const char*, const char*) {});
    rd_kafka_conf_set_dr_msg_cb(conf, [](rd_kafka_t*, const rd_kafka_message_t* m, void*) {
      // The opaque passed to producev points at the record's slot in produce's reports vector.
      // Messages without an opaque are skipped by the null check.
      if (auto* out = static_cast<std::pair<rd_kafka_resp_err_t, int64_t>*>(m->_private)) *out = {m->err, m->offset};
    });
    rk_ = rd_kafka_new(RD_KAFKA_PRODUCER, conf, err, sizeof err);
  }
  ~RawClient() {
    // Messages still queued get up to 5 s to be delivered before the handle is destroyed.
    rd_kafka_flush(rk_, 5000);
    rd_kafka_destroy(rk_);
  }
  RawClient(const RawClient&) = delete;
  RawClient& operator=(const RawClient&) = delete;

  // An empty text on success. `replicas` puts every partition on those brokers.
  std::string create_topic(const std::string& name, int partitions, std::vector<int32_t> replicas = {}) {
    char err[512];
    // librdkafka needs a replication factor of -1 when an explicit replica assignment is given.
    // Without replicas the topic gets factor 1.
    rd_kafka_NewTopic_t* nt = rd_kafka_NewTopic_new(name.c_str(), partitions, replicas.empty() ? 1 : -1, err, sizeof err);
    if (!nt) return err;
    // Every partition gets the same broker list. For example, replicas {2,3} with 2 partitions
    // places partitions 0 and 1 both on brokers 2 and 3.
    for (int p = 0; p < partitions && !replicas.empty(); ++p)
      rd_kafka_NewTopic_set_replica_assignment(nt, p, replicas.data(), replicas.size(), err, sizeof err);
    std::string out = admin([&](rd_kafka_queue_t* q) { rd_kafka_CreateTopics(rk_, &nt, 1, nullptr, q); },
                            [](rd_kafka_event_t* ev) {
                              size_t n = 0;
                              auto* r = rd_kafka_CreateTopics_result_topics(rd_kafka_event_CreateTopics_result(ev), &n);
                              // Only a single topic result is read, and its error string becomes
                              // the answer. An error on the whole event has already been turned
                              // into text by admin.
                              return n == 1 && rd_kafka_topic_result_error(r[0])
                                         ? std::string(rd_kafka_topic_result_error_string(r[0]))
                                         : std::string();
                            });
    rd_kafka_NewTopic_destroy(nt);
    // The leader wait runs only after a successful create.
    if (out.empty()) wait_for_leaders(name, partitions);
    return out;
  }

  std::string delete_topic(const std::string& name) {
    rd_kafka_DeleteTopic_t* dt = rd_kafka_DeleteTopic_new(name.c_str());
    std::string out = admin([&](rd_kafka_queue_t* q) { rd_kafka_DeleteTopics(rk_, &dt, 1, nullptr, q); },
                            [](rd_kafka_event_t*) { return std::string(); });
    rd_kafka_DeleteTopic_destroy(dt);
    return out;
  }

  // Writes the records in order and waits for them; returns their offsets
  // (-1 for a failed one).
  std::vector<int64_t> produce(const std::string& topic, const std::vector<RawRecord>& records) {
    // The vector is sized before anything is sent, so the pointers handed out as opaques stay
    // valid. Each slot starts as {FAIL, -1}, so a record that gets no delivery report by the end
    // of the flush comes out as -1.
    std::vector<std::pair<rd_kafka_resp_err_t, int64_t>> reports(records.size(), {RD_KAFKA_RESP_ERR__FAIL, -1});
    for (size_t i = 0; i < records.size(); ++i) {
      const RawRecord& r = records[i];
      rd_kafka_headers_t* hs = rd_kafka_headers_new(r.headers.size());
      for (auto& h : r.headers)
        rd_kafka_header_add(hs, h.name.data(), h.name.size(), h.value ? h.value->data() : nullptr,
                            h.value ? h.value->size() : 0);
      // The const_cast is needed only because librdkafka takes void*. RD_KAFKA_MSG_F_COPY makes it
      // copy the bytes, so the strings need not outlive the call.
      void* key = r.key ? const_cast<char*>(r.key->data()) : nullptr;
      size_t key_len = r.key ? r.key->size() : 0;
      void* value = r.value ? const_cast<char*>(r.value->data()) : nullptr;
      size_t value_len = r.value ? r.value->size() : 0;
      rd_kafka_resp_err_t err;
      do {
        err = rd_kafka_producev(
            rk_, RD_KAFKA_V_TOPIC(topic.c_str()), RD_KAFKA_V_PARTITION(r.partition.value_or(RD_KAFKA_PARTITION_UA)),
            RD_KAFKA_V_MSGFLAGS(RD_KAFKA_MSG_F_COPY), RD_KAFKA_V_KEY(key, key_len),
            RD_KAFKA_V_VALUE(value, value_len),
            RD_KAFKA_V_TIMESTAMP(r.timestampMs), RD_KAFKA_V_HEADERS(hs), RD_KAFKA_V_OPAQUE(&reports[i]), RD_KAFKA_V_END);
        // A full local queue is drained by polling, which also runs delivery callbacks, and then
        // the same record is sent again.
        if (err == RD_KAFKA_RESP_ERR__QUEUE_FULL) rd_kafka_poll(rk_, 10);
      } while (err == RD_KAFKA_RESP_ERR__QUEUE_FULL);
      // librdkafka owns the header list only when producev succeeds, so a rejected record's
      // headers are freed here.
      if (err) rd_kafka_headers_destroy(hs);
    }
    // The flush waits up to 15 s. Only after it are the report slots read.
    rd_kafka_flush(rk_, 15000);
    std::vector<int64_t> offsets;
    for (auto& [err, offset] : reports) offsets.push_back(err ? -1 : offset);
    return offsets;
  }

  // Messages with value "<prefix>-<i>", spread over the partitions in turn.
  std::vector<int64_t> produce_many(const std::string& topic, int count, int partitions = 1,
                                    const std::string& prefix = "m") {
    std::vector<RawRecord> records;
    // Partitions are assigned round-robin. For example, count 5 with 2 partitions sends m-0, m-2
    // and m-4 to partition 0, and m-1 and m-3 to partition 1, all with the producer's clock.
    for (int i = 0; i < count; ++i) records.push_back({i % partitions, std::nullopt, prefix + "-" + std::to_string(i), {}, 0});
    return produce(topic, records);
  }

  rd_kafka_t* get() const { return rk_; }

 private:
  template <class Start, class Read>
  std::string admin(Start start, Read read) {
    rd_kafka_queue_t* q = rd_kafka_queue_new(rk_);
    start(q);
    rd_kafka_event_t* ev = rd_kafka_queue_poll(q, 20000);
    // A poll that times out after 20 s yields "no answer". A request-level error is preferred over
    // what read would say.
    std::string out = !ev ? "no answer" : rd_kafka_event_error(ev) ? rd_kafka_event_error_string(ev) : read(ev);
    if (ev) rd_kafka_event_destroy(ev);
    rd_kafka_queue_destroy(q);
    return out;
  }

  // A new topic's partitions need a leader before they take messages.
  void wait_for_leaders(const std::string& name, int partitions) {
    auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(15);
    while (std::chrono::steady_clock::now() < deadline) {
      // A topic handle is created on each try so the metadata request asks for this topic only.
      rd_kafka_topic_t* rkt = rd_kafka_topic_new(rk_, name.c_str(), nullptr);
      const rd_kafka_metadata_t* md = nullptr;
      bool ready = false;
      if (rd_kafka_metadata(rk_, 0, rkt, &md, 2000) == RD_KAFKA_RESP_ERR_NO_ERROR) {
        // The topic is ready only when metadata shows exactly the expected partition count and
        // every partition has a leader id of 0 or above.
        ready = md->topic_cnt == 1 && !md->topics[0].err && md->topics[0].partition_cnt == partitions;
        for (int i = 0; ready && i < md->topics[0].partition_cnt; ++i)
          ready = md->topics[0].partitions[i].leader >= 0;
        rd_kafka_metadata_destroy(md);
      }
      rd_kafka_topic_destroy(rkt);
      // After 15 s the loop ends without any signal, and create_topic still returns success.
      if (ready) return;
      std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
  }

  rd_kafka_t* rk_ = nullptr;
};

class StreamTest : public AdminTest {
 protected:
  // Starts a consumer; returns its id, or "" with a test failure.
  std::string start(const std::string& cluster, const std::string& topic, Json start_from, Json extra = Json::object()) {
    Json args{{"clusterId", cluster}, {"topicName", topic}, {"startFrom", std::move(start_from)}};
    // Keys in extra overwrite the base arguments, so a test can also replace clusterId, topicName
    // or startFrom.
    for (auto& [k, v] : extra.items()) args[k] = v;
    auto a = h->call("kafka_start_consuming", args);
    // A failed start is a non-fatal failure, so the test goes on with an empty id.
    EXPECT_TRUE(a.ok) << a.value.dump();
    return a.ok ? a.value["consumerId"].get<std::string>() : std::string();
  }

  Answer stop(const std::string& cluster, const std::string& consumer) {
    return h->call("kafka_stop_consuming", Json{{"clusterId", cluster}, {"consumerId", consumer}});
  }

  // The events of one consumer named `event`, in the order sent.
  std::vector<Json> events_of(const std::string& consumer, const std::string& event = "kafka-messages-batch") const {
    std::vector<Json> out;
    for (auto& e : h->sink.events())
      if (e.name == event && e.payload["consumerId"] == consumer) out.push_back(e.payload);
    return out;
  }

  std::vector<Json> messages_of(const std::string& consumer) const {
    std::vector<Json> out;
    for (auto& b : events_of(consumer))
      for (auto& m : b["messages"]) out.push_back(m);
    return out;
  }

  // Waits until the consumer delivered at least `n` messages (or the time is up).
  std::vector<Json> wait_messages(const std::string& consumer, size_t n,
                                  std::chrono::milliseconds timeout = std::chrono::seconds(20)) const {
    auto deadline = std::chrono::steady_clock::now() + timeout;
    std::vector<Json> got;
    // The message list is rebuilt every 10 ms. At the deadline whatever has arrived is returned,
    // which may be fewer than n.
    while ((got = messages_of(consumer)).size() < n && std::chrono::steady_clock::now() < deadline)
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    return got;
  }

  template <class Pred>
  bool wait_until(Pred pred, std::chrono::milliseconds timeout = std::chrono::seconds(20)) const {
    auto deadline = std::chrono::steady_clock::now() + timeout;
    // pred is checked before the deadline, so it runs at least once even with a zero timeout.
    while (!pred()) {
      if (std::chrono::steady_clock::now() >= deadline) return false;
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return true;
  }

  // True while the consumer id is still in the consumer state registry.
  bool registered(const std::string& consumer) const { return h->env.consumerState->look_up(consumer).has_value(); }
};

inline std::string rfc3339_ms(int64_t ms) {
  // The value is read as milliseconds since the Unix epoch. For example, 0 is formatted as the
  // epoch in UTC.
  return format_rfc3339_utc(std::chrono::system_clock::time_point(std::chrono::milliseconds(ms)));
}

inline int64_t now_ms() {
  // Wall-clock milliseconds, the same scale as RawRecord::timestampMs.
  return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::system_clock::now().time_since_epoch())
      .count();
}

}  // namespace orvane::testing
