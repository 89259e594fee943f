#pragma once
// The registry of connected clusters: per cluster id the three clients all
// commands of that cluster share, and the properties further consumers are
// made from. The lock covers one map operation only; clients are handed out
// by reference count and used after it is released, so a client taken before
// a disconnect or a re-connect stays usable until its user lets it go.
#include <boost/asio/awaitable.hpp>

#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

#include "app/runtime.h"
#include "core/records.h"
#include "core/result.h"
#include "kafka/client.h"
#include "kafka/client_config.h"

namespace orvane {

struct KafkaConnection {
  std::string clusterId;
  std::string servers;           // bootstrap servers joined with ","
  kafka::ClientConfig config;    // as built, without the producer's own property
  kafka::ClientHandle admin;     // Admin API requests
  kafka::ClientHandle consumer;  // metadata, watermarks, group lists only
  kafka::ClientHandle producer;  // publishing
};

struct ConnectInfo {
  int32_t brokerCount = 0;
  int32_t controllerId = -1;
};

class KafkaConnectionManager {
 public:
  static std::shared_ptr<KafkaConnectionManager> create() { return std::make_shared<KafkaConnectionManager>(); }

  // Builds the clients, asks for metadata and only then registers the
  // connection, replacing an entry of the same id. A failure changes nothing.
  boost::asio::awaitable<Result<ConnectInfo>> connect(Runtime& runtime, std::string cluster_id,
                                                      std::vector<std::string> servers, AuthMethod method,
                                                      AuthConfig auth_config, std::optional<std::string> password,
                                                      std::optional<std::string> key_password, bool use_tls);

  // Removes the entry; its clients close once nobody holds them any more.
  Result<Unit> disconnect(const std::string& cluster_id);

  // Runs `query(metadata consumer)` outside the lock; `query` returns
  // awaitable<Result<T>>.
  template <class Query>
  auto with_consumer(std::string cluster_id, Query query) -> decltype(query(kafka::ClientHandle{})) {
    auto consumer = lookup(cluster_id, &KafkaConnection::consumer);
    if (!consumer) co_return fail(consumer.error());
    co_return co_await query(std::move(consumer).value());
  }

  Result<kafka::ClientHandle> get_admin_client(const std::string& cluster_id) {
    return lookup(cluster_id, &KafkaConnection::admin);
  }
  Result<kafka::ClientHandle> get_producer(const std::string& cluster_id) {
    return lookup(cluster_id, &KafkaConnection::producer);
  }
  // A copy the caller may add to; empty when the cluster is not connected.
  std::optional<kafka::ClientConfig> get_client_config(const std::string& cluster_id);

 private:
  Result<kafka::ClientHandle> lookup(const std::string& cluster_id, kafka::ClientHandle KafkaConnection::*client);
  void insert(std::shared_ptr<KafkaConnection> connection);

  std::mutex mutex_;
  std::unordered_map<std::string, std::shared_ptr<KafkaConnection>> connections_;
};

// "Cluster not connected: {}".
std::string not_connected_text(const std::string& cluster_id);

}  // namespace orvane
