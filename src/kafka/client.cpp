/*
 * Wraps librdkafka handles so that each client's events are served on librdkafka's background
 * thread. create_client sets a ClientEvents as the configuration opaque, forwards the main queue
 * to the background queue, and returns a KafkaClient that owns the handle. ClientEvents keeps the
 * first authentication error, passes delivery reports to the DeliveryHandler in each message's
 * opaque, and completes the OneShot that send_admin_request put on the heap as the Admin options'
 * opaque. Metadata calls block, so they run through Runtime::blocking. When the last KafkaClient
 * reference goes, the handle moves to the Closer thread, which destroys it and only then releases
 * its ClientEvents.
 */
#include "kafka/client.h"

#include <fmt/format.h>

#include <algorithm>
#include <condition_variable>
#include <deque>
#include <mutex>
#include <thread>
#include <utility>

#include "kafka/client_error.h"
#include "kafka/one_shot.h"

namespace orvane::kafka {

namespace asio = boost::asio;
using namespace std::chrono_literals;

namespace {

using AdminWait = std::shared_ptr<OneShot<Event>>;

// on_event hands an event to a waiter only when its type is listed here. A result type left out
// would leave its request's waiter unset, and the heap AdminWait in its opaque would never be
// freed.
bool is_admin_result(rd_kafka_event_type_t type) {
  switch (type) {
    case RD_KAFKA_EVENT_CREATETOPICS_RESULT:
    case RD_KAFKA_EVENT_DELETETOPICS_RESULT:
    case RD_KAFKA_EVENT_CREATEPARTITIONS_RESULT:
    case RD_KAFKA_EVENT_ALTERCONFIGS_RESULT:
    case RD_KAFKA_EVENT_DESCRIBECONFIGS_RESULT:
    case RD_KAFKA_EVENT_DELETERECORDS_RESULT:
    case RD_KAFKA_EVENT_DELETEGROUPS_RESULT:
    case RD_KAFKA_EVENT_DELETECONSUMERGROUPOFFSETS_RESULT:
    case RD_KAFKA_EVENT_CREATEACLS_RESULT:
    case RD_KAFKA_EVENT_DESCRIBEACLS_RESULT:
    case RD_KAFKA_EVENT_DELETEACLS_RESULT:
    case RD_KAFKA_EVENT_LISTCONSUMERGROUPS_RESULT:
    case RD_KAFKA_EVENT_DESCRIBECONSUMERGROUPS_RESULT:
    case RD_KAFKA_EVENT_LISTCONSUMERGROUPOFFSETS_RESULT:
    case RD_KAFKA_EVENT_ALTERCONSUMERGROUPOFFSETS_RESULT:
    case RD_KAFKA_EVENT_INCREMENTALALTERCONFIGS_RESULT:
    case RD_KAFKA_EVENT_DESCRIBEUSERSCRAMCREDENTIALS_RESULT:
    case RD_KAFKA_EVENT_ALTERUSERSCRAMCREDENTIALS_RESULT:
    case RD_KAFKA_EVENT_DESCRIBETOPICS_RESULT:
    case RD_KAFKA_EVENT_DESCRIBECLUSTER_RESULT:
    case RD_KAFKA_EVENT_LISTOFFSETS_RESULT:
    case RD_KAFKA_EVENT_ELECTLEADERS_RESULT:
      return true;
    default:
      return false;
  }
}

// Destroys clients one after another on its own thread. rd_kafka_destroy
// joins the client's threads and may take a while; done here it never runs on
// a librdkafka thread (where it would deadlock), never holds up a runtime
// worker and never runs under a lock.
class Closer {
 public:
  // The first call builds the Closer and starts its thread. A function-local static is initialised
  // once even when first calls race, so there is only ever one closer thread.
  static Closer& instance() {
    // Never destroyed: clients released during exit are left to the process end.
    static Closer* closer = new Closer();
    return *closer;
  }

  // Only queues the handle and wakes the thread, so the releasing KafkaClient destructor returns
  // at once on whatever thread it runs. Moving the events in keeps the ClientEvents alive until
  // the handle is gone. The notify comes after the lock is dropped, so the woken thread does not
  // block on the mutex.
  void close(rd_kafka_t* rk, std::shared_ptr<ClientEvents> events) {
    {
      std::lock_guard lock(mutex_);
      queue_.emplace_back(rk, std::move(events));
    }
    cv_.notify_one();
  }

 private:
  // Detached because nothing ever joins it: the thread runs run() for the life of the process.
  Closer() : thread_([this] { run(); }) { thread_.detach(); }

  // Takes one handle at a time, in release order. The wait predicate handles spurious wake-ups.
  // rd_kafka_destroy runs outside the lock, so close() never waits behind a slow destroy. The
  // handle is destroyed before its events are released because background_event holds only a raw
  // pointer to the ClientEvents.
  void run() {
    for (;;) {
      std::pair<rd_kafka_t*, std::shared_ptr<ClientEvents>> item;
      {
        std::unique_lock lock(mutex_);
        cv_.wait(lock, [this] { return !queue_.empty(); });
        item = std::move(queue_.front());
        queue_.pop_front();
      }
      rd_kafka_destroy(item.first);
      // The background thread has ended with the client: its events may go now.
      item.second.reset();
    }
  }

  std::mutex mutex_;
  std::condition_variable cv_;
  // Handles waiting to be destroyed, each with its events, oldest first; guarded by mutex_.
  std::deque<std::pair<rd_kafka_t*, std::shared_ptr<ClientEvents>>> queue_;
  std::thread thread_;
};

}  // namespace

// What librdkafka reports on a client's background thread.
class ClientEvents {
 public:
  // Runs on librdkafka's background thread. `owned` takes the event at once, so every return
  // destroys it unless it is moved to a waiter. Of the error events only authentication errors
  // count, and only the first text is kept. A delivery-report event may carry several messages;
  // each one with an opaque goes to its handler. An admin result with no opaque is simply
  // destroyed.
  void on_event(rd_kafka_event_t* ev) {
    Event owned(ev);
    auto type = rd_kafka_event_type(ev);
    if (type == RD_KAFKA_EVENT_ERROR) {
      if (rd_kafka_event_error(ev) == RD_KAFKA_RESP_ERR__AUTHENTICATION) {
        std::lock_guard lock(mutex_);
        if (!auth_failure_) auth_failure_ = rd_kafka_event_error_string(ev);
      }
      return;
    }
    if (type == RD_KAFKA_EVENT_DR) {
      while (const rd_kafka_message_t* m = rd_kafka_event_message_next(ev))
        if (m->_private) static_cast<DeliveryHandler*>(m->_private)->delivered(*m);
      return;
    }
    if (is_admin_result(type)) {
      if (void* opaque = rd_kafka_event_opaque(ev)) {
        // This AdminWait was allocated with new in send_admin_request. Owning it here deletes it
        // once the waiter is set, dropping this side's reference to the OneShot.
        std::unique_ptr<AdminWait> wait(static_cast<AdminWait*>(opaque));
        (*wait)->set(std::move(owned));
      }
    }
  }

  // Returns a copy under the lock, because on_event writes the text on the background thread while
  // callers read it from their own threads.
  std::optional<std::string> auth_failure() const {
    std::lock_guard lock(mutex_);
    return auth_failure_;
  }

 private:
  mutable std::mutex mutex_;
  std::optional<std::string> auth_failure_;
};

namespace {

// `opaque` is the ClientEvents pointer that create_client set with rd_kafka_conf_set_opaque. It
// stays valid because the Closer releases the ClientEvents only after rd_kafka_destroy returns.
void background_event(rd_kafka_t*, rd_kafka_event_t* ev, void* opaque) {
  static_cast<ClientEvents*>(opaque)->on_event(ev);
}

// librdkafka's own diagnostics would only repeat what the commands report.
void drop_log(const rd_kafka_t*, int, const char*, const char*) {}

// Frees the configuration on each early return of create_client; after a successful rd_kafka_new
// it is released instead.
struct ConfDeleter {
  void operator()(rd_kafka_conf_t* c) const { rd_kafka_conf_destroy(c); }
};

}  // namespace

KafkaClient::KafkaClient(rd_kafka_t* rk, std::shared_ptr<ClientEvents> events) : rk_(rk), events_(std::move(events)) {}

// May run on any thread that drops the last ClientHandle, so destruction is handed to the Closer
// rather than done here.
KafkaClient::~KafkaClient() { Closer::instance().close(rk_, std::move(events_)); }

std::optional<std::string> KafkaClient::authentication_failure() const { return events_->auth_failure(); }

// Properties are applied in list order, and the first one refused stops creation. Admin and
// Producer roles both get a producer handle; only Consumer gets a consumer handle. For example, an
// Admin client is a producer handle with only error events enabled.
Result<ClientHandle> create_client(ClientRole role, const ClientConfig& config) {
  char errstr[512];
  std::unique_ptr<rd_kafka_conf_t, ConfDeleter> conf(rd_kafka_conf_new());
  for (const auto& [name, value] : config.properties()) {
    auto r = rd_kafka_conf_set(conf.get(), name.c_str(), value.c_str(), errstr, sizeof errstr);
    // librdkafka's own text may quote the value, which can be a secret.
    if (r == RD_KAFKA_CONF_UNKNOWN)
      return fail(client_error(prefix::kClientCreation, fmt::format("Unknown configuration property \"{}\"", name)));
    if (r != RD_KAFKA_CONF_OK)
      return fail(client_error(prefix::kClientCreation,
                               fmt::format("Invalid value for configuration property \"{}\"", name)));
  }
  auto events = std::make_shared<ClientEvents>();
  rd_kafka_conf_set_opaque(conf.get(), events.get());
  rd_kafka_conf_set_log_cb(conf.get(), drop_log);
  rd_kafka_conf_set_background_event_cb(conf.get(), background_event);
  // Error events are enabled for every role so that authentication failures are recorded. Delivery
  // reports are enabled only for producers, whose messages carry DeliveryHandler opaques.
  int enabled = RD_KAFKA_EVENT_ERROR;
  if (role == ClientRole::Producer) enabled |= RD_KAFKA_EVENT_DR;
  rd_kafka_conf_set_events(conf.get(), enabled);

  rd_kafka_type_t type = role == ClientRole::Consumer ? RD_KAFKA_CONSUMER : RD_KAFKA_PRODUCER;
  rd_kafka_t* rk = rd_kafka_new(type, conf.get(), errstr, sizeof errstr);
  // On failure rd_kafka_new has not taken the configuration, so `conf` still frees it.
  if (!rk) return fail(client_error(prefix::kClientCreation, std::string_view(errstr)));
  conf.release();  // rd_kafka_new owns it now

  // Errors and delivery reports land on the main queue; the background thread
  // serves them so that nothing piles up when nobody polls.
  rd_kafka_queue_t* main_queue = rd_kafka_queue_get_main(rk);
  rd_kafka_queue_t* background = rd_kafka_queue_get_background(rk);
  rd_kafka_queue_forward(main_queue, background);
  // Destroying the two queue handles gives back the references taken just above; the forwarding
  // stays in place for the client's life.
  rd_kafka_queue_destroy(main_queue);
  rd_kafka_queue_destroy(background);
  return std::make_shared<KafkaClient>(rk, std::move(events));
}

// A negative timeout is clamped to zero: -5 ms becomes 0 ms. With a topic, only that topic is
// asked for through a temporary topic handle; without one, all topics are. `out` is replaced only
// on success and is left as it was on error.
rd_kafka_resp_err_t metadata_blocking(rd_kafka_t* rk, const std::optional<std::string>& topic,
                                      std::chrono::milliseconds timeout, Metadata& out) {
  const rd_kafka_metadata_t* md = nullptr;
  rd_kafka_resp_err_t err;
  int ms = static_cast<int>(std::max<int64_t>(0, timeout.count()));
  if (topic) {
    rd_kafka_topic_t* rkt = rd_kafka_topic_new(rk, topic->c_str(), nullptr);
    if (!rkt) return rd_kafka_last_error();
    err = rd_kafka_metadata(rk, 0, rkt, &md, ms);
    rd_kafka_topic_destroy(rkt);
  } else {
    err = rd_kafka_metadata(rk, 1, nullptr, &md, ms);
  }
  if (err == RD_KAFKA_RESP_ERR_NO_ERROR) out.reset(md);
  return err;
}

// The work lambda captures the handle, topic and timeout by value because it runs on another
// thread. The raw error code goes back to the caller, with no text attached.
asio::awaitable<Result<Metadata, rd_kafka_resp_err_t>> fetch_metadata(Runtime& runtime, ClientHandle client,
                                                                      std::optional<std::string> topic,
                                                                      std::chrono::milliseconds timeout) {
  auto work = [client, topic = std::move(topic), timeout] {
    Metadata md;
    auto err = metadata_blocking(client->get(), topic, timeout, md);
    return std::make_pair(err, std::move(md));
  };
  auto [err, md] = co_await runtime.blocking(std::move(work));
  if (err != RD_KAFKA_RESP_ERR_NO_ERROR) co_return fail(err);
  co_return std::move(md);
}

// Authentication is checked before each attempt and again at the deadline, so a recorded refusal
// wins over a generic time-out. While slicing, each call waits at most 250 ms. For a 1000 ms
// timeout with repeated transport errors, that is about four calls of 250 ms, then the last
// error's client error text. A time-out error ends the slicing, so the next call gets all the
// remaining time. Any other error fails at once. A remaining time that has gone negative is
// clamped to 0 by metadata_blocking.
asio::awaitable<Result<Metadata>> fetch_first_metadata(Runtime& runtime, ClientHandle client,
                                                       std::chrono::milliseconds timeout) {
  struct Outcome {
    Metadata md;
    std::string error;
  };
  auto auth_error = [](const std::string& reason) {
    return fmt::format("{}: {}", client_error(prefix::kMetadata, RD_KAFKA_RESP_ERR__AUTHENTICATION), reason);
  };
  auto work = [client, timeout, auth_error]() {
    using Clock = std::chrono::steady_clock;
    const auto deadline = Clock::now() + timeout;
    // While no broker is usable librdkafka waits out the whole time, even after
    // the broker refused the credentials; short waits let us look in between.
    // Once a request went out it gets the rest of the time.
    bool sliced = true;
    for (;;) {
      if (auto reason = client->authentication_failure()) return Outcome{nullptr, auth_error(*reason)};
      auto remaining = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now());
      auto wait = sliced ? std::min(remaining, std::chrono::milliseconds(250)) : remaining;
      Outcome o;
      auto err = metadata_blocking(client->get(), std::nullopt, wait, o.md);
      if (err == RD_KAFKA_RESP_ERR_NO_ERROR) return o;
      if (Clock::now() >= deadline) {
        if (auto reason = client->authentication_failure()) return Outcome{nullptr, auth_error(*reason)};
        return Outcome{nullptr, client_error(prefix::kMetadata, err)};
      }
      if (err == RD_KAFKA_RESP_ERR__TIMED_OUT) sliced = false;
      else if (err != RD_KAFKA_RESP_ERR__TRANSPORT) return Outcome{nullptr, client_error(prefix::kMetadata, err)};
    }
  };
  Outcome out = co_await runtime.blocking(std::move(work));
  // An empty `md` is the failure signal; `error` is set on every failing path of the work lambda.
  if (!out.md) co_return fail(std::move(out.error));
  co_return std::move(out.md);
}

// The options allow any operation and carry the 10 s operation time-out. Their opaque is a heap
// copy of the waiter's shared pointer. Results are routed to the background queue, so on_event
// completes the waiter. The options and the queue handle are released as soon as `start` returns,
// so `start` must issue its request with them during the call. Only a result event carrying this
// opaque ever completes the waiter.
AdminRequest send_admin_request(
    const ClientHandle& client,
    const std::function<void(rd_kafka_t*, rd_kafka_AdminOptions_t*, rd_kafka_queue_t*)>& start) {
  auto wait = OneShot<Event>::create();
  rd_kafka_t* rk = client->get();
  rd_kafka_AdminOptions_t* options = rd_kafka_AdminOptions_new(rk, RD_KAFKA_ADMIN_OP_ANY);
  char errstr[256];
  rd_kafka_AdminOptions_set_operation_timeout(options, 10000, errstr, sizeof errstr);
  // The background thread takes this back with the result event.
  rd_kafka_AdminOptions_set_opaque(options, new AdminWait(wait));
  rd_kafka_queue_t* queue = rd_kafka_queue_get_background(rk);
  start(rk, options, queue);
  rd_kafka_queue_destroy(queue);
  rd_kafka_AdminOptions_destroy(options);
  return AdminRequest{client, std::move(wait)};
}

// The coroutine frame keeps only `this`, so copying the handle into a local is what holds the
// client for the whole suspended wait.
asio::awaitable<Event> AdminRequest::result() {
  ClientHandle keep = client;  // the client lives until its answer is in
  co_return co_await waiter->wait();
}

// Returns empty in three cases: the event carries an error, it is not a DescribeCluster result, or
// the result names no controller. Otherwise it returns the controller's node id.
asio::awaitable<std::optional<int32_t>> describe_controller(ClientHandle client) {
  auto describe = [](rd_kafka_t* rk, rd_kafka_AdminOptions_t* o, rd_kafka_queue_t* q) {
    rd_kafka_DescribeCluster(rk, o, q);
  };
  AdminRequest request = send_admin_request(client, describe);
  Event ev = co_await request.result();
  if (rd_kafka_event_error(ev.get())) co_return std::nullopt;
  const auto* result = rd_kafka_event_DescribeCluster_result(ev.get());
  if (!result) co_return std::nullopt;
  const rd_kafka_Node_t* controller = rd_kafka_DescribeCluster_result_controller(result);
  if (!controller) co_return std::nullopt;
  co_return rd_kafka_Node_id(controller);
}

}  // namespace orvane::kafka
