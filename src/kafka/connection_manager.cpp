/*
 * Keeps one set of librdkafka clients per connected cluster id in a map guarded by a mutex.
 * connect builds the configuration, creates the admin, consumer and producer clients and fetches
 * metadata, and only then calls insert. lookup, get_client_config and disconnect each hold the
 * lock for a single map operation. Entries are shared pointers, so a replaced or removed
 * connection is released after the lock is dropped, and its clients stay alive while any caller
 * still holds a handle.
 */
#include "kafka/connection_manager.h"

#include <fmt/format.h>
#include <fmt/ranges.h>

#include "kafka/client_error.h"

namespace orvane {

using namespace std::chrono_literals;

// Shared text for an id that is not in the map, used by lookup and disconnect.
std::string not_connected_text(const std::string& cluster_id) {
  return fmt::format("Cluster not connected: {}", cluster_id);
}

// Picks one of the three handles through a pointer to member, so the admin, producer and consumer
// getters share one locked lookup. The handle is copied out, so the caller keeps it after the lock
// is released.
Result<kafka::ClientHandle> KafkaConnectionManager::lookup(const std::string& cluster_id,
                                                           kafka::ClientHandle KafkaConnection::*client) {
  std::lock_guard lock(mutex_);
  auto it = connections_.find(cluster_id);
  if (it == connections_.end()) return fail(not_connected_text(cluster_id));
  return (*it->second).*client;
}

std::optional<kafka::ClientConfig> KafkaConnectionManager::get_client_config(const std::string& cluster_id) {
  std::lock_guard lock(mutex_);
  auto it = connections_.find(cluster_id);
  if (it == connections_.end()) return std::nullopt;
  return it->second->config;
}

void KafkaConnectionManager::insert(std::shared_ptr<KafkaConnection> connection) {
  std::shared_ptr<KafkaConnection> replaced;
  {
    std::lock_guard lock(mutex_);
    auto& slot = connections_[connection->clusterId];
    replaced = std::move(slot);
    slot = std::move(connection);
  }
  // `replaced` lets go of its clients here, outside the lock.
}

Result<Unit> KafkaConnectionManager::disconnect(const std::string& cluster_id) {
  std::shared_ptr<KafkaConnection> removed;
  {
    std::lock_guard lock(mutex_);
    auto it = connections_.find(cluster_id);
    if (it == connections_.end()) return fail(not_connected_text(cluster_id));
    // Moving the entry into a local delays its destruction, and with it the shutdown of its
    // clients, until after the lock guard ends.
    removed = std::move(it->second);
    connections_.erase(it);
  }
  return Unit{};
}

boost::asio::awaitable<Result<ConnectInfo>> KafkaConnectionManager::connect(
    Runtime& runtime, std::string cluster_id, std::vector<std::string> servers, AuthMethod method,
    AuthConfig auth_config, std::optional<std::string> password, std::optional<std::string> key_password,
    bool use_tls) {
  auto config = kafka::build_client_config(servers, method, auth_config, password, key_password, use_tls);
  if (!config) co_return fail(config.error());

  // Clients made here close on every early return: nothing else holds them.
  auto admin = kafka::create_client(kafka::ClientRole::Admin, *config);
  if (!admin) co_return fail(fmt::format("Failed to create admin client: {}", admin.error()));
  auto consumer = kafka::create_client(kafka::ClientRole::Consumer, *config);
  if (!consumer) co_return fail(fmt::format("Failed to create consumer: {}", consumer.error()));
  kafka::ClientConfig producer_config = *config;
  // Only the producer's copy gets the delivery timeout. The stored config stays without it, as the
  // struct's field comment says.
  producer_config.set("message.timeout.ms", "5000");
  auto producer = kafka::create_client(kafka::ClientRole::Producer, producer_config);
  if (!producer) co_return fail(fmt::format("Failed to create producer: {}", producer.error()));

  auto md = co_await kafka::fetch_first_metadata(runtime, *consumer, 10s);
  if (!md) co_return fail(fmt::format("Failed to fetch metadata: {}", md.error()));
  ConnectInfo info;
  info.brokerCount = (*md)->broker_cnt;
  int32_t answering = (*md)->orig_broker_id;
  // Releases the metadata before the next await, since only the two numbers read above are kept.
  md->reset();
  // The broker that answered the metadata is not necessarily the controller.
  info.controllerId = (co_await kafka::describe_controller(*consumer)).value_or(answering);

  auto connection = std::make_shared<KafkaConnection>();
  connection->clusterId = cluster_id;
  connection->servers = fmt::format("{}", fmt::join(servers, ","));
  connection->config = std::move(config).value();
  connection->admin = std::move(admin).value();
  connection->consumer = std::move(consumer).value();
  connection->producer = std::move(producer).value();
  insert(std::move(connection));
  co_return info;
}

}  // namespace orvane
