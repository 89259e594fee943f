#pragma once
// librdkafka clients shared by reference count. Every client serves its
// events (errors, delivery reports, Admin API results) on librdkafka's
// background thread, so nothing has to poll it, and is destroyed on a closer
// thread of its own: never on a librdkafka thread, a runtime worker or under
// a lock.
#include <librdkafka/rdkafka.h>

#include <boost/asio/awaitable.hpp>

#include <chrono>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "app/runtime.h"
#include "core/result.h"
#include "kafka/client_config.h"

namespace orvane::kafka {

struct EventDeleter {
  void operator()(rd_kafka_event_t* e) const { rd_kafka_event_destroy(e); }
};
using Event = std::unique_ptr<rd_kafka_event_t, EventDeleter>;

struct MetadataDeleter {
  void operator()(const rd_kafka_metadata_t* m) const { rd_kafka_metadata_destroy(m); }
};
using Metadata = std::unique_ptr<const rd_kafka_metadata_t, MetadataDeleter>;

// A producer's message produced with RD_KAFKA_V_OPAQUE(handler) gets
// `delivered` called exactly once with its delivery report, on librdkafka's
// background thread. It must return quickly and must not release the last
// reference to the producer.
class DeliveryHandler {
 public:
  virtual void delivered(const rd_kafka_message_t& message) noexcept = 0;

 protected:
  ~DeliveryHandler() = default;
};

class ClientEvents;

class KafkaClient {
 public:
  ~KafkaClient();
  KafkaClient(const KafkaClient&) = delete;
  KafkaClient& operator=(const KafkaClient&) = delete;

  rd_kafka_t* get() const { return rk_; }

  // librdkafka's text of the first authentication failure since the client
  // was made, if there was one.
  std::optional<std::string> authentication_failure() const;

  KafkaClient(rd_kafka_t* rk, std::shared_ptr<ClientEvents> events);

 private:
  rd_kafka_t* rk_;
  std::shared_ptr<ClientEvents> events_;
};

using ClientHandle = std::shared_ptr<KafkaClient>;

enum class ClientRole {
  Admin,     // Admin API requests
  Consumer,  // metadata, watermarks, group lists; or reading messages
  Producer,  // delivery reports go to the message's DeliveryHandler
};

// Makes a client from the properties. On failure the text is the client error
// text ("Client creation error: ..."); a refused property is named, its value
// never shown.
Result<ClientHandle> create_client(ClientRole role, const ClientConfig& config);

// Metadata of all topics (`topic` empty) or of one topic. Blocking: call it
// through Runtime::blocking.
rd_kafka_resp_err_t metadata_blocking(rd_kafka_t* rk, const std::optional<std::string>& topic,
                                      std::chrono::milliseconds timeout, Metadata& out);

// The same, off the runtime's workers.
boost::asio::awaitable<Result<Metadata, rd_kafka_resp_err_t>> fetch_metadata(
    Runtime& runtime, ClientHandle client, std::optional<std::string> topic, std::chrono::milliseconds timeout);

// Metadata of all topics for a freshly made client, giving up as soon as the
// client reports an authentication failure instead of waiting out the time.
// The failure text is the client error text, with librdkafka's reason after
// an authentication failure.
boost::asio::awaitable<Result<Metadata>> fetch_first_metadata(Runtime& runtime, ClientHandle client,
                                                              std::chrono::milliseconds timeout);

template <class T>
class OneShot;

// One Admin API request in flight; `result()` waits for its event without
// holding a thread. The event always arrives, carrying the request's own
// error when it failed.
struct AdminRequest {
  ClientHandle client;
  std::shared_ptr<OneShot<Event>> waiter;
  boost::asio::awaitable<Event> result();
};

// Starts a request: `start` gets the client, the options (operation time-out
// 10 s, nothing else set) and the queue to pass on.
//
// Calling code must not write a lambda inside a co_await expression: g++ 12
// destroys such a lambda twice. Name it first, as here.
AdminRequest send_admin_request(
    const ClientHandle& client,
    const std::function<void(rd_kafka_t*, rd_kafka_AdminOptions_t*, rd_kafka_queue_t*)>& start);

// The cluster's controller as the cluster describes it; empty when the
// request fails or names none.
boost::asio::awaitable<std::optional<int32_t>> describe_controller(ClientHandle client);

}  // namespace orvane::kafka
