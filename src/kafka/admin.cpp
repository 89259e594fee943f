/*
 * Runs Kafka admin requests through librdkafka as Boost.Asio coroutines: describe and set configs,
 * create and delete topics. Each function first builds the librdkafka objects it needs and fails
 * early when config_resource or NewTopic_new cannot make them. It then hands send_admin_request a
 * lambda that issues the call, co_awaits the result event, and checks the request-wide error
 * before the per-resource or per-topic errors. The librdkafka objects are owned by unique_ptr with
 * their destroy functions. Each lambda refers to them by reference, so they stay alive in the
 * coroutine frame across the await.
 */
#include "kafka/admin.h"

#include "kafka/client_error.h"

namespace orvane::kafka {

namespace asio = boost::asio;

namespace {

struct ResourceDeleter {
  // Frees a config resource with librdkafka's own destroy call when a Resource goes out of scope.
  void operator()(rd_kafka_ConfigResource_t* r) const { rd_kafka_ConfigResource_destroy(r); }
};
using Resource = std::unique_ptr<rd_kafka_ConfigResource_t, ResourceDeleter>;

// librdkafka makes no resource for an empty name (also one cut short by a NUL),
// and a request given none would crash.
Result<Resource> config_resource(rd_kafka_ResourceType_t type, const std::string& name) {
  Resource resource(rd_kafka_ConfigResource_new(type, name.c_str()));
  if (!resource) return fail(client_error(prefix::kAdminCreation, std::string_view("the resource name is empty")));
  return resource;
}

// The request's own failure, if it failed as a whole.
std::optional<std::string> request_error(const Event& ev) {
  // A nonzero event error code means the whole request failed, before any per-item result is
  // looked at.
  if (auto err = rd_kafka_event_error(ev.get())) return client_error(prefix::kAdmin, err);
  return std::nullopt;
}

// The one topic result of a create or delete answer.
Result<Unit> topic_outcome(const Event& ev, const rd_kafka_topic_result_t** topics, size_t count) {
  // Request failure is checked first. After that, the first failing topic result gives the
  // message, and zero results count as success.
  if (auto failed = request_error(ev)) return fail(*failed);
  for (size_t i = 0; i < count; ++i)
    if (auto err = rd_kafka_topic_result_error(topics[i])) return fail(code_text(err));
  return Unit{};
}

}  // namespace

asio::awaitable<Result<std::vector<ConfigItem>>> describe_configs(ClientHandle client, rd_kafka_ResourceType_t type,
                                                                  std::string name) {
  auto made = config_resource(type, name);
  if (!made) co_return fail(made.error());
  Resource resource = std::move(made).value();
  // Sends exactly one resource; the lambda borrows resource, which outlives the await below.
  auto describe = [&resource](rd_kafka_t* rk, rd_kafka_AdminOptions_t* o, rd_kafka_queue_t* q) {
    rd_kafka_ConfigResource_t* list[] = {resource.get()};
    rd_kafka_DescribeConfigs(rk, list, 1, o, q);
  };
  AdminRequest request = send_admin_request(client, describe);
  Event ev = co_await request.result();
  if (auto failed = request_error(ev)) co_return fail(*failed);

  std::vector<ConfigItem> items;
  size_t count = 0;
  const auto* result = rd_kafka_event_DescribeConfigs_result(ev.get());
  // A missing result leaves count at zero, so the function then returns an empty list.
  const rd_kafka_ConfigResource_t** resources =
      result ? rd_kafka_DescribeConfigs_result_resources(result, &count) : nullptr;
  for (size_t i = 0; i < count; ++i) {
    // A resource with its own error is skipped, so such a failure shows up as an empty list rather
    // than an error.
    if (rd_kafka_ConfigResource_error(resources[i])) continue;
    size_t n = 0;
    const rd_kafka_ConfigEntry_t** entries = rd_kafka_ConfigResource_configs(resources[i], &n);
    for (size_t j = 0; j < n; ++j) {
      // A null value is kept as nullopt rather than an empty string.
      const char* value = rd_kafka_ConfigEntry_value(entries[j]);
      items.push_back(ConfigItem{rd_kafka_ConfigEntry_name(entries[j]),
                                 value ? std::optional<std::string>(value) : std::nullopt,
                                 rd_kafka_ConfigEntry_source(entries[j])});
    }
  }
  co_return items;
}

asio::awaitable<Result<Unit>> set_topic_config(ClientHandle client, std::string topic, std::string key,
                                               std::string value) {
  auto made = config_resource(RD_KAFKA_RESOURCE_TOPIC, topic);
  if (!made) co_return fail(made.error());
  Resource resource = std::move(made).value();
  // Stages the SET operation for one key on the resource before sending. The refusal's text is
  // copied before the error object is freed.
  if (rd_kafka_error_t* refused = rd_kafka_ConfigResource_add_incremental_config(
          resource.get(), key.c_str(), RD_KAFKA_ALTER_CONFIG_OP_TYPE_SET, value.c_str())) {
    std::string text = client_error(prefix::kAdminCreation, rd_kafka_error_string(refused));
    rd_kafka_error_destroy(refused);
    co_return fail(std::move(text));
  }
  auto alter = [&resource](rd_kafka_t* rk, rd_kafka_AdminOptions_t* o, rd_kafka_queue_t* q) {
    rd_kafka_ConfigResource_t* list[] = {resource.get()};
    rd_kafka_IncrementalAlterConfigs(rk, list, 1, o, q);
  };
  AdminRequest request = send_admin_request(client, alter);
  Event ev = co_await request.result();
  if (auto failed = request_error(ev)) co_return fail(*failed);
  size_t count = 0;
  const auto* result = rd_kafka_event_IncrementalAlterConfigs_result(ev.get());
  const rd_kafka_ConfigResource_t** resources =
      result ? rd_kafka_IncrementalAlterConfigs_result_resources(result, &count) : nullptr;
  // Any resource-level error fails the call, reported by its code text.
  for (size_t i = 0; i < count; ++i)
    if (auto err = rd_kafka_ConfigResource_error(resources[i])) co_return fail(code_text(err));
  co_return Unit{};
}

asio::awaitable<Result<Unit>> create_topic(ClientHandle client, std::string name, int32_t partitions,
                                           int32_t replication_factor,
                                           std::vector<std::pair<std::string, std::string>> configs) {
  // NewTopic_new writes its reason into errstr when it returns null.
  char errstr[512];
  std::unique_ptr<rd_kafka_NewTopic_t, void (*)(rd_kafka_NewTopic_t*)> topic(
      rd_kafka_NewTopic_new(name.c_str(), partitions, replication_factor, errstr, sizeof errstr),
      rd_kafka_NewTopic_destroy);
  if (!topic) co_return fail(client_error(prefix::kAdminCreation, std::string_view(errstr)));
  // The first config pair librdkafka refuses ends the call before anything is sent.
  for (const auto& [key, value] : configs)
    if (auto err = rd_kafka_NewTopic_set_config(topic.get(), key.c_str(), value.c_str()))
      co_return fail(client_error(prefix::kAdminCreation, std::string_view(rd_kafka_err2str(err))));

  auto create = [&topic](rd_kafka_t* rk, rd_kafka_AdminOptions_t* o, rd_kafka_queue_t* q) {
    rd_kafka_NewTopic_t* list[] = {topic.get()};
    rd_kafka_CreateTopics(rk, list, 1, o, q);
  };
  AdminRequest request = send_admin_request(client, create);
  Event ev = co_await request.result();
  size_t count = 0;
  // With no result, topics stays null and count zero; topic_outcome still reports a request-wide
  // error.
  const auto* result = rd_kafka_event_CreateTopics_result(ev.get());
  const rd_kafka_topic_result_t** topics = result ? rd_kafka_CreateTopics_result_topics(result, &count) : nullptr;
  co_return topic_outcome(ev, topics, count);
}

asio::awaitable<Result<Unit>> delete_topic(ClientHandle client, std::string name) {
  std::unique_ptr<rd_kafka_DeleteTopic_t, void (*)(rd_kafka_DeleteTopic_t*)> topic(
      rd_kafka_DeleteTopic_new(name.c_str()), rd_kafka_DeleteTopic_destroy);
  auto remove = [&topic](rd_kafka_t* rk, rd_kafka_AdminOptions_t* o, rd_kafka_queue_t* q) {
    rd_kafka_DeleteTopic_t* list[] = {topic.get()};
    rd_kafka_DeleteTopics(rk, list, 1, o, q);
  };
  AdminRequest request = send_admin_request(client, remove);
  Event ev = co_await request.result();
  size_t count = 0;
  const auto* result = rd_kafka_event_DeleteTopics_result(ev.get());
  const rd_kafka_topic_result_t** topics = result ? rd_kafka_DeleteTopics_result_topics(result, &count) : nullptr;
  co_return topic_outcome(ev, topics, count);
}

}  // namespace orvane::kafka
