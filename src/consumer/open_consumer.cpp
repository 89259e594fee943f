#include "consumer/open_consumer.h"

#include <fmt/format.h>

#include "consumer/start_checks.h"
#include "kafka/client_error.h"

namespace orvane {

namespace {

template <class T, void (*Destroy)(T*)>
struct Owned {
  T* p = nullptr;
  Owned() = default;
  explicit Owned(T* v) : p(v) {}
  Owned(const Owned&) = delete;
  Owned& operator=(const Owned&) = delete;
  ~Owned() {
    if (p) Destroy(p);
  }
  T* get() const { return p; }
};

using OwnedList = Owned<rd_kafka_topic_partition_list_t, rd_kafka_topic_partition_list_destroy>;

std::string set_offset_error_text(rd_kafka_resp_err_t err) {
  return kafka::client_error(kafka::prefix::kSetPartitionOffset, err);
}
std::string metadata_error_text(rd_kafka_resp_err_t err) { return kafka::client_error(kafka::prefix::kMetadata, err); }

std::string topic_error_reason(rd_kafka_resp_err_t err) {
  switch (err) {
    case RD_KAFKA_RESP_ERR_UNKNOWN_TOPIC_OR_PART: return "topic does not exist";
    case RD_KAFKA_RESP_ERR_TOPIC_AUTHORIZATION_FAILED: return "not authorized to access topic";
    case RD_KAFKA_RESP_ERR_TOPIC_EXCEPTION: return "invalid topic name";
    default: return fmt::format("RD_KAFKA_RESP_ERR_{}", rd_kafka_err2name(err));
  }
}

std::string join_ids(const std::vector<int32_t>& ids) {
  std::string out = "[";
  for (size_t i = 0; i < ids.size(); ++i) {
    if (i) out += ", ";
    out += std::to_string(ids[i]);
  }
  return out + "]";
}

std::optional<std::string> set_all(rd_kafka_topic_partition_list_t* list, int64_t offset) {
  for (int i = 0; i < list->cnt; ++i) list->elems[i].offset = offset;
  return std::nullopt;
}

// Sets each partition of `list` to the first offset at or after `millis`, or to
// the end where no message is that new; the broker reads -1 as "the end".
std::optional<std::string> set_from_times(rd_kafka_t* rk, rd_kafka_topic_partition_list_t* list, int64_t millis) {
  OwnedList times(rd_kafka_topic_partition_list_copy(list));
  for (int i = 0; i < times.get()->cnt; ++i) times.get()->elems[i].offset = millis;
  rd_kafka_resp_err_t err = rd_kafka_offsets_for_times(rk, times.get(), 10000);
  if (err) return "Failed to resolve timestamp to offsets: " + metadata_error_text(err);
  for (int i = 0; i < times.get()->cnt; ++i) {
    const auto& answer = times.get()->elems[i];
    int64_t offset = answer.offset >= 0 ? answer.offset : RD_KAFKA_OFFSET_END;
    err = rd_kafka_topic_partition_list_set_offset(list, answer.topic, answer.partition, offset);
    if (err) return "Failed to set offset: " + set_offset_error_text(err);
  }
  return std::nullopt;
}

// Sets the start offsets of `list`; an error message when that fails.
std::optional<std::string> set_start(rd_kafka_t* rk, rd_kafka_topic_partition_list_t* list,
                                     const std::string& topic, const ConsumeStartPosition& start) {
  if (std::holds_alternative<StartBeginning>(start)) return set_all(list, RD_KAFKA_OFFSET_BEGINNING);
  // The end is looked up now, not when fetching begins: a message written once
  // the consumer is started is then read, however soon it comes. Where the
  // look-up fails, fetching finds the end itself.
  if (std::holds_alternative<StartEnd>(start)) {
    if (set_from_times(rk, list, RD_KAFKA_OFFSET_END)) return set_all(list, RD_KAFKA_OFFSET_END);
    return std::nullopt;
  }
  if (auto* at = std::get_if<StartOffset>(&start)) {
    // Only the named partition gets a start; the others begin where the group
    // left off, or at the earliest offset.
    rd_kafka_resp_err_t err =
        at->offset < 0 ? RD_KAFKA_RESP_ERR__INVALID_ARG
                       : rd_kafka_topic_partition_list_set_offset(list, topic.c_str(), at->partition, at->offset);
    if (err) return "Failed to set offset: " + set_offset_error_text(err);
    return std::nullopt;
  }
  const auto& text = std::get<StartTimestamp>(start).timestamp;
  auto millis = parse_rfc3339_millis(text);
  if (!millis) return fmt::format("Invalid timestamp '{}': {}", text, millis.error());
  if (*millis < 0)
    return "Failed to set timestamp offset: " + set_offset_error_text(RD_KAFKA_RESP_ERR__INVALID_ARG);
  return set_from_times(rk, list, *millis);
}

}  // namespace

void add_consumer_properties(kafka::ClientConfig& config, const std::string& group_id) {
  config.set("group.id", group_id);
  config.set("enable.auto.commit", "false");
  config.set("auto.offset.reset", "earliest");
  // librdkafka stops fetching for this long once its queue is full; with the
  // default of a second a consumer that converts every message sits idle most
  // of the time after a backlog filled the queue.
  config.set("fetch.queue.backoff.ms", "10");
}

Result<std::shared_ptr<ConsumerHandle>> open_consumer(const kafka::ClientConfig& config, const ConsumerRequest& req) {
  auto created = ConsumerHandle::create(config);
  if (!created) return fail("Failed to create consumer: " + created.error());
  auto consumer = std::move(created).value();
  rd_kafka_t* rk = consumer->get();

  kafka::Metadata md;
  rd_kafka_resp_err_t err = kafka::metadata_blocking(rk, req.topic, std::chrono::seconds(5), md);
  if (err) return fail("Failed to fetch metadata: " + metadata_error_text(err));

  const rd_kafka_metadata_topic_t* topic = nullptr;
  for (int i = 0; i < md->topic_cnt; ++i)
    if (req.topic == md->topics[i].topic) {
      topic = &md->topics[i];
      break;
    }
  if (!topic) return fail(fmt::format("Topic '{}' not found", req.topic));
  if (topic->err) return fail(fmt::format("Topic '{}': {}", req.topic, topic_error_reason(topic->err)));
  if (topic->partition_cnt == 0) return fail(fmt::format("Topic '{}' has no partitions", req.topic));

  std::vector<int32_t> available;
  for (int i = 0; i < topic->partition_cnt; ++i) available.push_back(topic->partitions[i].id);

  OwnedList list(rd_kafka_topic_partition_list_new(static_cast<int>(available.size())));
  if (!req.partitions) {
    for (int32_t id : available) rd_kafka_topic_partition_list_add(list.get(), req.topic.c_str(), id);
  } else {
    for (int32_t id : *req.partitions) {
      if (std::find(available.begin(), available.end(), id) == available.end())
        return fail(fmt::format("Partition {} does not exist in topic '{}'. Available: {}", id, req.topic,
                                join_ids(available)));
      rd_kafka_topic_partition_list_add(list.get(), req.topic.c_str(), id);
    }
  }

  if (auto failed = set_start(rk, list.get(), req.topic, req.startFrom)) return fail(std::move(*failed));

  err = rd_kafka_assign(rk, list.get());
  if (err) return fail("Failed to assign partitions: " + kafka::subscription_error(err));
  return consumer;
}

}  // namespace orvane
