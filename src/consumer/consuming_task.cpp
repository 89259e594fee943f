/*
 * Drains one consumer's queue without tying up a worker. Messages are polled with a zero timeout,
 * converted and gathered into a BatchText. The batch is sent when it holds kBatchMax messages, on
 * each 100 ms tick, on pause, on stop, and before a failure ends the loop. When the queue is
 * empty, the task awaits either QueueSignal's eventfd or the next tick. Reaching the buffer limit
 * sets the shared pause flag and tells the page.
 */
#include "consumer/consuming_task.h"

#include <boost/asio/experimental/awaitable_operators.hpp>
#include <boost/asio/posix/stream_descriptor.hpp>
#include <boost/asio/steady_timer.hpp>
#include <boost/asio/this_coro.hpp>
#include <boost/asio/use_awaitable.hpp>
#include <sys/eventfd.h>
#include <unistd.h>

#include <chrono>

#include "consumer/consumer_handle.h"
#include "consumer/message.h"
#include "consumer/rdkafka_message.h"
#include "kafka/client_error.h"
#include "core/activity_log.h"
#include "core/json_writer.h"

namespace orvane {

namespace asio = boost::asio;
using namespace asio::experimental::awaitable_operators;
using std::chrono::milliseconds;
using SteadyClock = std::chrono::steady_clock;

// Each listed code returns true; any other code ends the task, with the code's text as the
// failure.
bool is_recoverable_consume_error(rd_kafka_resp_err_t err) {
  switch (err) {
    case RD_KAFKA_RESP_ERR__PARTITION_EOF:
    case RD_KAFKA_RESP_ERR__TRANSPORT:
    case RD_KAFKA_RESP_ERR__ALL_BROKERS_DOWN:
    case RD_KAFKA_RESP_ERR__RESOLVE:
    case RD_KAFKA_RESP_ERR__TIMED_OUT:
    case RD_KAFKA_RESP_ERR__TIMED_OUT_QUEUE:
    case RD_KAFKA_RESP_ERR__WAIT_COORD:
    case RD_KAFKA_RESP_ERR_REQUEST_TIMED_OUT:
    case RD_KAFKA_RESP_ERR_NETWORK_EXCEPTION:
    case RD_KAFKA_RESP_ERR_LEADER_NOT_AVAILABLE:
    case RD_KAFKA_RESP_ERR_NOT_LEADER_FOR_PARTITION:
    case RD_KAFKA_RESP_ERR_BROKER_NOT_AVAILABLE:
    case RD_KAFKA_RESP_ERR_REPLICA_NOT_AVAILABLE:
    case RD_KAFKA_RESP_ERR_COORDINATOR_LOAD_IN_PROGRESS:
    case RD_KAFKA_RESP_ERR_COORDINATOR_NOT_AVAILABLE:
    case RD_KAFKA_RESP_ERR_NOT_COORDINATOR:
    case RD_KAFKA_RESP_ERR_KAFKA_STORAGE_ERROR:
    case RD_KAFKA_RESP_ERR_FENCED_LEADER_EPOCH:
    case RD_KAFKA_RESP_ERR_UNKNOWN_LEADER_EPOCH:
    case RD_KAFKA_RESP_ERR_OFFSET_NOT_AVAILABLE:
      return true;
    default:
      return false;
  }
}

namespace {

// One batch as the text of its "kafka-messages-batch" payload.
class BatchText {
 public:
  explicit BatchText(const std::string& consumer_id) {
    // The opening text is built once, with the id escaped, and reset() copies it into every new
    // batch.
    head_ = "{\"consumerId\":";
    append_json_string(head_, consumer_id);
    head_ += ",\"messages\":[";
    reset();
  }

  size_t size() const { return count_; }

  void add(const KafkaMessage& m) {
    if (count_) text_ += ',';
    append_message_json(text_, m);
    ++count_;
  }

  // The finished payload; the batch starts over empty.
  std::string take() {
    text_ += "],\"batchSize\":";
    append_json_uint(text_, count_);
    text_ += '}';
    std::string out = std::move(text_);
    // reserve_ only grows to the largest payload so far, so later batches of similar size avoid
    // reallocating; two messages give {"consumerId":…,"messages":[m1,m2],"batchSize":2}.
    reserve_ = std::max(reserve_, out.size());
    reset();
    return out;
  }

 private:
  void reset() {
    text_.clear();
    text_.reserve(reserve_);
    text_ += head_;
    count_ = 0;
  }

  std::string head_;
  std::string text_;
  size_t count_ = 0;
  size_t reserve_ = 4096;
};

struct MessageDeleter {
  void operator()(rd_kafka_message_t* m) const { rd_kafka_message_destroy(m); }
};
using OwnedMessage = std::unique_ptr<rd_kafka_message_t, MessageDeleter>;

// Routes the consumer queue's "became non-empty" signal to an eventfd for as
// long as it lives; the signal is switched off before the fd is closed.
class QueueSignal {
 public:
  QueueSignal(const asio::any_io_executor& ex, rd_kafka_queue_t* queue) : queue_(queue), fd_(ex) {
    // Non-blocking, so clear() returns at once when nothing was signalled; on failure the fd stays
    // closed and ok() reports false.
    int efd = ::eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC);
    if (efd < 0) return;
    fd_.assign(efd);
    static const uint64_t one = 1;
    // librdkafka writes the value 1 to the fd on each empty-to-non-empty change, which makes the
    // awaited read wait complete.
    rd_kafka_queue_io_event_enable(queue_, efd, &one, sizeof one);
  }
  ~QueueSignal() {
    if (fd_.is_open()) rd_kafka_queue_io_event_enable(queue_, -1, nullptr, 0);
  }
  bool ok() const { return fd_.is_open(); }
  asio::posix::stream_descriptor& fd() { return fd_; }
  void clear() {
    uint64_t value;
    // Reading an eventfd returns its counter and resets it to zero, so the fd is not readable
    // again until the next signal.
    [[maybe_unused]] auto n = ::read(fd_.native_handle(), &value, sizeof value);
  }

 private:
  rd_kafka_queue_t* queue_;
  asio::posix::stream_descriptor fd_;
};

}  // namespace

asio::awaitable<void> consuming_task(ConsumingTaskInputs in) {
  const auto started = SteadyClock::now();
  auto ex = co_await asio::this_coro::executor;
  std::optional<std::string> failure;

  try {
    QueueSignal signal(ex, in.consumer->queue());
    asio::steady_timer timer(ex);
    BatchText batch(in.consumerId);
    uint64_t count = 0;
    MessageView view;

    auto flush = [&] {
      if (batch.size() == 0) return;
      try {
        in.app->emit_raw("kafka-messages-batch", batch.take());
      } catch (...) {
        // The page misses this batch; reading goes on.
      }
    };

    // The ticker keeps a 100 ms grid from the start; missed ticks are skipped.
    const auto period = milliseconds(100);
    auto next_tick = started;  // the first tick falls at once
    auto advance_tick = [&](SteadyClock::time_point now) {
      // Rounds down to the last grid point passed and adds one period: 250 ms after the start, the
      // next tick falls at 300 ms, and the missed ticks at 100 and 200 ms are not made up.
      next_tick = started + ((now - started) / period + 1) * period;
    };
    // librdkafka signals only when the queue goes from empty to non-empty, so
    // the task waits on the signal only after it found the queue empty.
    bool queue_empty = false;
    unsigned since_clock = 0;

    if (!signal.ok()) failure = "Cannot wait for messages: eventfd failed";
    while (!failure) {
      if (in.stop->load()) {
        flush();
        break;
      }
      if (in.pause->load()) {
        flush();
        timer.expires_after(period);
        co_await timer.async_wait(asio::use_awaitable);
        // Resuming restarts the buffer-limit count. The queue is polled again because it may have
        // filled during the pause without a fresh signal.
        if (!in.pause->load()) count = 0;
        queue_empty = false;
        continue;
      }

      // While messages stream in, the clock is read every 32 of them: a tick
      // then falls due at most a few dozen microseconds late.
      if (queue_empty || ++since_clock >= 32) {
        since_clock = 0;
        auto now = SteadyClock::now();
        if (now >= next_tick) {
          flush();
          advance_tick(now);
          continue;
        }
      }

      if (queue_empty) {
        timer.expires_at(next_tick);
        // The first wait to finish wins and the other is cancelled; index 0 is the eventfd. A
        // timer wake leaves queue_empty set, so the next pass reads the clock and flushes the due
        // tick.
        auto woke = co_await (signal.fd().async_wait(asio::posix::stream_descriptor::wait_read, asio::use_awaitable) ||
                              timer.async_wait(asio::use_awaitable));
        if (woke.index() == 0) {
          signal.clear();
          queue_empty = false;
        }
        continue;
      }

      // A zero timeout never blocks; null means nothing is queued right now.
      OwnedMessage msg(rd_kafka_consume_queue(in.consumer->queue(), 0));
      if (!msg) {
        queue_empty = true;
        continue;
      }
      if (msg->err) {
        if (is_recoverable_consume_error(msg->err)) continue;
        flush();
        failure = kafka::code_text(msg->err);
        break;
      }
      // A message that arrives after stop is dropped unsent.
      if (in.stop->load()) {
        flush();
        break;
      }
      view_of(msg.get(), view);
      batch.add(convert_message(view, in.topic));
      // convert_message copies every byte into owned strings, so the librdkafka message can be
      // released before the batch is sent.
      msg.reset();
      ++count;
      if (batch.size() >= kBatchMax) flush();
      if (count >= in.bufferLimit) {
        flush();
        // The flag makes the next pass take the pause branch; the page is told the count and the
        // limit it reached.
        in.pause->store(true);
        try {
          Json full = Json::object();
          full["consumerId"] = in.consumerId;
          full["messageCount"] = count;
          full["bufferLimit"] = in.bufferLimit;
          in.app->emit("kafka-consumer-buffer-full", full);
        } catch (...) {
        }
      }
    }
  } catch (const std::exception& e) {
    failure = e.what();
  }

  // Runs on every way out of the loop (stop, error or exception), because the try block only
  // records the failure.
  in.registry->remove(in.consumerId);
  if (failure) log_api_error(in.app, "consume", in.clusterId, *failure, SteadyClock::now() - started);
}

}  // namespace orvane
