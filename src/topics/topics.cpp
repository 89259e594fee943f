/*
 * Turns librdkafka metadata and config-describe answers into JSON rows for topics, configuration
 * entries and one topic's details. For details, a metadata query runs through a consumer lent by
 * the connection manager. Each partition's watermarks are then read through runtime.blocking.
 * Finally the "config" field is filled by fetch_topic_config through the admin client. A config
 * lookup that fails leaves that field empty and does not fail the details.
 */
#include "topics/topics.h"

#include <fmt/format.h>

#include "kafka/client_error.h"

namespace orvane::topics {

namespace asio = boost::asio;
using namespace std::chrono_literals;

// "__consumer_offsets" is internal; "_schemas" and "a__b" are not.
bool is_internal_topic(std::string_view name) { return name.size() >= 2 && name[0] == '_' && name[1] == '_'; }

Json topic_rows(const rd_kafka_metadata_t& md) {
  Json rows = Json::array();
  for (int i = 0; i < md.topic_cnt; ++i) {
    const auto& t = md.topics[i];
    Json row = Json::object();
    row["name"] = t.topic;
    row["partitionCount"] = t.partition_cnt;
    // The replication factor is read from the first partition's replica count; a topic with no
    // partitions reports 0.
    row["replicationFactor"] = t.partition_cnt > 0 ? t.partitions[0].replica_cnt : 0;
    row["isInternal"] = is_internal_topic(t.topic);
    rows.push_back(std::move(row));
  }
  return rows;
}

Json config_entries(const std::vector<kafka::ConfigItem>& items) {
  Json list = Json::array();
  for (const auto& item : items) {
    Json e = Json::object();
    e["name"] = item.name;
    e["value"] = item.value.value_or("");
    // Only the default-config source counts; a value from any other source gives false, even when
    // it equals the default.
    e["isDefault"] = item.source == RD_KAFKA_CONFIG_SOURCE_DEFAULT_CONFIG;
    list.push_back(std::move(e));
  }
  return list;
}

namespace {

Json id_list(const int32_t* ids, int count) {
  Json list = Json::array();
  for (int i = 0; i < count; ++i) list.push_back(ids[i]);
  return list;
}

struct Watermarks {
  int64_t low = 0;
  int64_t high = 0;
};

}  // namespace

asio::awaitable<Json> fetch_topic_config(KafkaConnectionManager& manager, std::string cluster_id, std::string topic) {
  Json config = Json::object();
  auto admin = manager.get_admin_client(cluster_id);
  // A missing admin client and a failed describe both give the empty object.
  if (!admin) co_return config;
  auto items = co_await kafka::describe_configs(std::move(admin).value(), RD_KAFKA_RESOURCE_TOPIC, topic);
  if (!items) co_return config;
  // A setting without a value is stored as ""; a repeated name keeps the later value.
  for (const auto& item : *items) config[item.name] = item.value.value_or("");
  co_return config;
}

asio::awaitable<Result<Json>> get_topic_details_multi(Runtime& runtime, KafkaConnectionManager& manager,
                                                      std::string cluster_id, std::string topic) {
  // Captures runtime and topic by reference; both are parameters kept in this coroutine's frame
  // while with_consumer is awaited.
  auto query = [&runtime, &topic](kafka::ClientHandle consumer) -> asio::awaitable<Result<Json>> {
    auto md = co_await kafka::fetch_metadata(runtime, consumer, topic, 10s);
    if (!md)
      co_return fail(fmt::format("Failed to fetch topic metadata: {}",
                                 kafka::client_error(kafka::prefix::kMetadata, md.error())));
    const rd_kafka_metadata_topic_t* found = nullptr;
    // Stops at the first metadata entry whose name matches.
    for (int i = 0; i < (*md)->topic_cnt && !found; ++i)
      if (topic == (*md)->topics[i].topic) found = &(*md)->topics[i];
    // The cluster answers a topic it does not know with an entry that only
    // carries the error.
    if (!found || found->err == RD_KAFKA_RESP_ERR_UNKNOWN_TOPIC_OR_PART ||
        found->err == RD_KAFKA_RESP_ERR__UNKNOWN_TOPIC)
      co_return fail(fmt::format("Topic not found: {}", topic));

    std::vector<int32_t> ids;
    for (int p = 0; p < found->partition_cnt; ++p) ids.push_back(found->partitions[p].id);
    // Takes copies of the consumer handle, topic and ids, so the blocking job holds its own
    // values.
    auto query_watermarks = [consumer, topic, ids] {
      std::vector<Watermarks> marks(ids.size());
      for (size_t i = 0; i < ids.size(); ++i) {
        int64_t low = 0, high = 0;
        // The partitions are queried one after another with up to 5000 ms each, so three
        // unreachable partitions can take 15 s. A failed query leaves that partition at 0 and 0.
        if (rd_kafka_query_watermark_offsets(consumer->get(), topic.c_str(), ids[i], &low, &high, 5000) ==
            RD_KAFKA_RESP_ERR_NO_ERROR)
          marks[i] = {low, high};
      }
      return marks;
    };
    std::vector<Watermarks> marks = co_await runtime.blocking(std::move(query_watermarks));

    Json partitions = Json::array();
    for (int p = 0; p < found->partition_cnt; ++p) {
      const auto& part = found->partitions[p];
      Json row = Json::object();
      row["partitionId"] = part.id;
      row["leader"] = part.leader;
      row["replicas"] = id_list(part.replicas, part.replica_cnt);
      row["isr"] = id_list(part.isrs, part.isr_cnt);
      // marks was sized from ids, which has one entry per partition in this same order, so
      // marks[p] belongs to this partition.
      row["earliestOffset"] = marks[p].low;
      row["latestOffset"] = marks[p].high;
      partitions.push_back(std::move(row));
    }
    Json details = Json::object();
    details["name"] = topic;
    details["partitionCount"] = static_cast<int32_t>(partitions.size());
    // Counted from the first row's replica list, as in topic_rows.
    details["replicationFactor"] = partitions.empty() ? 0 : static_cast<int32_t>(partitions[0]["replicas"].size());
    details["isInternal"] = is_internal_topic(topic);
    // Set empty here and filled once with_consumer has returned, through the admin client.
    details["config"] = Json::object();
    details["partitions"] = std::move(partitions);
    co_return details;
  };
  auto details = co_await manager.with_consumer(cluster_id, query);
  // An error, such as "Topic not found", is returned unchanged, and no config is fetched for it.
  if (!details) co_return details;
  (*details)["config"] = co_await fetch_topic_config(manager, cluster_id, topic);
  co_return details;
}

}  // namespace orvane::topics
