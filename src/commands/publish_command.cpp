// Publishing one message through the cluster's shared producer.
#include <boost/asio/as_tuple.hpp>
#include <boost/asio/steady_timer.hpp>
#include <boost/asio/this_coro.hpp>
#include <boost/asio/use_awaitable.hpp>
#include <fmt/format.h>

#include <chrono>

#include "commands/bodies.h"
#include "commands/read_only_guard.h"
#include "core/activity_log.h"
#include "kafka/client.h"
#include "kafka/client_error.h"
#include "kafka/one_shot.h"

namespace orvane::commands {

namespace {

// Partition and offset stay at -1 until a delivery report fills them in.
struct Delivery {
  rd_kafka_resp_err_t err = RD_KAFKA_RESP_ERR_NO_ERROR;
  int32_t partition = -1;
  int64_t offset = -1;
};

// Lives from the accepted send until its delivery report, which librdkafka
// gives exactly once on the producer's background thread.
class DeliveryWait final : public kafka::DeliveryHandler {
 public:
  std::shared_ptr<kafka::OneShot<Delivery>> result = kafka::OneShot<Delivery>::create();

  // The one-shot is moved into a local before delete this, so it outlives the handler. It is set
  // only after the deletion, so nothing touches the object once the waiter can resume.
  void delivered(const rd_kafka_message_t& m) noexcept override {
    auto shot = std::move(result);
    Delivery d{m.err, m.partition, m.offset};
    delete this;
    shot->set(d);
  }
};

// Frees headers that are still owned here because librdkafka refused the send that carried them.
struct HeadersDeleter {
  void operator()(rd_kafka_headers_t* h) const { rd_kafka_headers_destroy(h); }
};

// One attempt; the headers pass to librdkafka only when it accepts.
rd_kafka_resp_err_t produce(rd_kafka_t* rk, const PublishMessageRequest& r,
                            std::unique_ptr<rd_kafka_headers_t, HeadersDeleter>& headers, DeliveryWait* wait) {
  // Text pointers are never null, so an empty key or value stays present and empty.
  const int32_t partition = r.partition.value_or(RD_KAFKA_PARTITION_UA);
  const void* key = r.key ? static_cast<const void*>(r.key->data()) : nullptr;
  const size_t key_len = r.key ? r.key->size() : 0;
  // Without a partition, RD_KAFKA_PARTITION_UA leaves the choice to the producer. F_COPY makes
  // librdkafka copy the key and value, so the request's buffers need not outlive this call. The
  // opaque pointer carries the handler to the delivery report.
  rd_kafka_resp_err_t err = rd_kafka_producev(
      rk, RD_KAFKA_V_TOPIC(r.topicName.c_str()), RD_KAFKA_V_PARTITION(partition),
      RD_KAFKA_V_MSGFLAGS(RD_KAFKA_MSG_F_COPY), RD_KAFKA_V_KEY(key, key_len),
      RD_KAFKA_V_VALUE(const_cast<char*>(r.value.data()), r.value.size()), RD_KAFKA_V_HEADERS(headers.get()),
      RD_KAFKA_V_OPAQUE(static_cast<kafka::DeliveryHandler*>(wait)), RD_KAFKA_V_END);
  // Once a send is accepted, librdkafka owns the headers. If it is refused, they stay with the
  // unique_ptr, so the next retry can pass the same headers again.
  if (err == RD_KAFKA_RESP_ERR_NO_ERROR) headers.release();
  return err;
}

}  // namespace

// Refuses read-only clusters before anything else, then needs the cluster's producer. A missing
// producer is answered as NotConnected.
CommandTask publish_message(CommandEnv env, PublishArgs args) {
  using namespace std::chrono_literals;
  auto start = Clock::now();
  if (auto refused = check_read_only(args.clusterId)) co_return fail(std::move(*refused));
  auto producer = env.multiState->get_producer(args.clusterId);
  if (!producer) co_return fail(OrvaneError(ErrorCode::NotConnected, producer.error()));

  const auto& request = args.request;
  // The header list is sized for the request's header count before each key and value is added
  // with its explicit length.
  std::unique_ptr<rd_kafka_headers_t, HeadersDeleter> headers(rd_kafka_headers_new(request.headers.size()));
  for (const auto& h : request.headers)
    rd_kafka_header_add(headers.get(), h.key.data(), static_cast<ssize_t>(h.key.size()), h.value.data(),
                        static_cast<ssize_t>(h.value.size()));

  auto failed = [&](rd_kafka_resp_err_t err) -> CommandOutcome {
    std::string text =
        fmt::format("Failed to send message: {}", kafka::client_error(kafka::prefix::kProduction, err));
    log_error_since(env.app, "publish_message", args.clusterId, text, start);
    return fail(OrvaneError(ErrorCode::TopicError, std::move(text)));
  };

  // A full local queue is tried again every 100 ms for up to 5 s.
  auto wait = std::make_unique<DeliveryWait>();
  // The one-shot is copied out before the loop, so this coroutine still holds it after the handler
  // is released and deletes itself.
  auto result = wait->result;
  // The retry timer runs on this coroutine's own executor.
  asio::steady_timer retry(co_await asio::this_coro::executor);
  const auto first_attempt = Clock::now();
  for (;;) {
    // The same handler is offered on each attempt, and only an accepted attempt hands it to
    // librdkafka.
    rd_kafka_resp_err_t err = produce(producer.value()->get(), request, headers, wait.get());
    if (err == RD_KAFKA_RESP_ERR_NO_ERROR) {
      wait.release();  // deletes itself with the delivery report
      break;
    }
    // Any error other than a full queue ends the publish at once, and so does 5 s since the first
    // try (roughly 50 tries at 100 ms). On that return, the unique_ptr still deletes the handler
    // that librdkafka never took.
    if (err != RD_KAFKA_RESP_ERR__QUEUE_FULL || Clock::now() - first_attempt >= 5s) co_return failed(err);
    retry.expires_after(100ms);
    // as_tuple makes the timer wait report errors as values instead of throwing.
    co_await retry.async_wait(asio::as_tuple(asio::use_awaitable));
  }

  // Waits for the delivery report. An error the broker returns there is reported just like a
  // refused send.
  Delivery delivery = co_await result->wait();
  if (delivery.err != RD_KAFKA_RESP_ERR_NO_ERROR) co_return failed(delivery.err);
  log_success_since(env.app, "publish_message", args.clusterId,
                    fmt::format("topic={} partition={}", request.topicName, delivery.partition), start);
  co_return Json{{"success", true}, {"partition", delivery.partition}, {"offset", delivery.offset}};
}

}  // namespace orvane::commands
