/*
 * Answers consumer-group queries by running librdkafka's group listing on a consumer lent by the
 * connection manager and shaping the answer into JSON for the page. list_groups moves the blocking
 * call through runtime.blocking and returns the error code together with an owning list. Both
 * public coroutines run their query inside with_consumer, check the code before touching the list,
 * then copy fields out with null C strings turned into empty text. broker_rows separately turns a
 * metadata answer into broker rows.
 */
#include "consumer_groups/consumer_groups.h"

#include <fmt/format.h>

#include <memory>

#include "kafka/client_error.h"

namespace orvane::consumer_groups {

namespace asio = boost::asio;

// Rows follow the order of md.brokers, and rack is always written as null.
Json broker_rows(const rd_kafka_metadata_t& md, int32_t controller) {
  Json rows = Json::array();
  for (int i = 0; i < md.broker_cnt; ++i) {
    const auto& b = md.brokers[i];
    Json row = Json::object();
    row["id"] = b.id;
    row["host"] = b.host;
    row["port"] = b.port;
    row["rack"] = Json();
    row["isController"] = b.id == controller;
    rows.push_back(std::move(row));
  }
  return rows;
}

namespace {

// Frees the list through librdkafka when its owning pointer goes out of scope.
struct GroupListDeleter {
  void operator()(const rd_kafka_group_list* l) const { rd_kafka_group_list_destroy(l); }
};
using GroupList = std::unique_ptr<const rd_kafka_group_list, GroupListDeleter>;

// list is set only when err is NO_ERROR; on failure it stays null, so readers must test err first.
struct Listed {
  rd_kafka_resp_err_t err = RD_KAFKA_RESP_ERR_NO_ERROR;
  GroupList list;
};

// The group-list query (all groups, or one), off the runtime's workers.
asio::awaitable<Listed> list_groups(Runtime& runtime, kafka::ClientHandle consumer,
                                    std::optional<std::string> group) {
  // The handle and the optional group name are copied into the lambda because it runs elsewhere
  // while this coroutine is suspended.
  auto work = [consumer, group] {
    const rd_kafka_group_list* raw = nullptr;
    Listed out;
    // Waits up to 10000 ms; a null group name asks for every group.
    out.err = rd_kafka_list_groups(consumer->get(), group ? group->c_str() : nullptr, &raw, 10000);
    if (out.err == RD_KAFKA_RESP_ERR_NO_ERROR) out.list.reset(raw);
    return out;
  };
  co_return co_await runtime.blocking(std::move(work));
}

}  // namespace

asio::awaitable<Result<Json>> list_consumer_groups(Runtime& runtime, KafkaConnectionManager& manager,
                                                   std::string cluster_id) {
  auto query = [&runtime](kafka::ClientHandle consumer) -> asio::awaitable<Result<Json>> {
    Listed listed = co_await list_groups(runtime, consumer, std::nullopt);
    // Any non-zero code returns here, before the list, which is null on failure, is read.
    if (listed.err)
      co_return fail(fmt::format("Failed to list consumer groups: {}",
                                 kafka::client_error(kafka::prefix::kGroupList, listed.err)));
    Json groups = Json::array();
    for (int i = 0; i < listed.list->group_cnt; ++i) {
      const auto& g = listed.list->groups[i];
      Json row = Json::object();
      row["groupId"] = g.group;
      // A null state is written as an empty string.
      row["state"] = g.state ? g.state : "";
      row["memberCount"] = static_cast<uint64_t>(g.member_cnt);
      row["totalLag"] = 0;
      groups.push_back(std::move(row));
    }
    Json response = Json::object();
    response["groups"] = std::move(groups);
    co_return response;
  };
  co_return co_await manager.with_consumer(std::move(cluster_id), query);
}

asio::awaitable<Result<Json>> get_consumer_group_details(Runtime& runtime, KafkaConnectionManager& manager,
                                                         std::string cluster_id, std::string group_id) {
  // group_id is captured by reference; it lives in this coroutine's frame, which stays alive
  // across the co_await on with_consumer.
  auto query = [&runtime, &group_id](kafka::ClientHandle consumer) -> asio::awaitable<Result<Json>> {
    Listed listed = co_await list_groups(runtime, consumer, group_id);
    if (listed.err)
      co_return fail(fmt::format("Failed to fetch consumer group: {}",
                                 kafka::client_error(kafka::prefix::kGroupList, listed.err)));
    // An answer with no entries yields the not-found text; otherwise only the first entry is read.
    if (listed.list->group_cnt == 0) co_return fail(fmt::format("Consumer group '{}' not found", group_id));
    const auto& g = listed.list->groups[0];
    auto text = [](const char* s) { return std::string(s ? s : ""); };
    Json members = Json::array();
    for (int i = 0; i < g.member_cnt; ++i) {
      const auto& m = g.members[i];
      Json member = Json::object();
      member["memberId"] = text(m.member_id);
      member["clientId"] = text(m.client_id);
      member["clientHost"] = text(m.client_host);
      member["assignments"] = Json::array();
      members.push_back(std::move(member));
    }
    Json details = Json::object();
    details["groupId"] = text(g.group);
    details["state"] = text(g.state);
    details["protocolType"] = text(g.protocol_type);
    details["protocol"] = text(g.protocol);
    details["coordinatorId"] = 0;
    details["members"] = std::move(members);
    details["offsets"] = Json::array();
    details["subscribedTopics"] = Json::array();
    details["totalLag"] = 0;
    co_return details;
  };
  co_return co_await manager.with_consumer(std::move(cluster_id), query);
}

}  // namespace orvane::consumer_groups
