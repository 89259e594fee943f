#include "consumer/consumer_handle.h"

#include <chrono>
#include <condition_variable>
#include <deque>
#include <functional>
#include <mutex>
#include <thread>

namespace orvane {

namespace {

// One thread closes clients one after another; at exit it gets a few seconds
// to finish what it holds, then the process ends without it. The queue's state
// is shared with the thread so a thread left behind never touches freed memory.
class Closer {
 public:
  void add(std::function<void()> job) {
    std::lock_guard lock(state_->mutex);
    if (!thread_.joinable()) thread_ = std::thread([state = state_] { run(*state); });
    state_->jobs.push_back(std::move(job));
    state_->wake.notify_one();
  }

  ~Closer() {
    std::unique_lock lock(state_->mutex);
    if (!thread_.joinable()) return;
    state_->closing = true;
    state_->wake.notify_one();
    bool done = state_->idle.wait_for(lock, std::chrono::seconds(5),
                                      [this] { return state_->jobs.empty() && !state_->busy; });
    lock.unlock();
    if (done) thread_.join();
    else thread_.detach();
  }

 private:
  struct State {
    std::mutex mutex;
    std::condition_variable wake, idle;
    std::deque<std::function<void()>> jobs;
    bool busy = false;
    bool closing = false;
  };

  static void run(State& s) {
    std::unique_lock lock(s.mutex);
    for (;;) {
      s.wake.wait(lock, [&] { return s.closing || !s.jobs.empty(); });
      if (s.jobs.empty()) break;
      auto job = std::move(s.jobs.front());
      s.jobs.pop_front();
      s.busy = true;
      lock.unlock();
      job();
      lock.lock();
      s.busy = false;
      if (s.jobs.empty()) s.idle.notify_all();
    }
    s.idle.notify_all();
  }

  std::shared_ptr<State> state_ = std::make_shared<State>();
  std::thread thread_;
};

Closer& closer() {
  static Closer instance;
  return instance;
}

}  // namespace

void close_in_background(std::function<void()> job) { closer().add(std::move(job)); }

Result<std::shared_ptr<ConsumerHandle>> ConsumerHandle::create(const ClientProperties& properties) {
  char errstr[512] = {0};
  rd_kafka_conf_t* conf = rd_kafka_conf_new();
  for (auto& [name, value] : properties) {
    if (rd_kafka_conf_set(conf, name.c_str(), value.c_str(), errstr, sizeof errstr) != RD_KAFKA_CONF_OK) {
      rd_kafka_conf_destroy(conf);
      return fail(std::string(errstr));
    }
  }
  // Broker trouble reaches the consuming task as errors on its queue; the
  // library's own log lines would only repeat them on stderr.
  rd_kafka_conf_set_log_cb(conf, [](const rd_kafka_t*, int, const char*, const char*) {});
  rd_kafka_t* rk = rd_kafka_new(RD_KAFKA_CONSUMER, conf, errstr, sizeof errstr);
  if (!rk) {
    rd_kafka_conf_destroy(conf);
    return fail(std::string(errstr));
  }
  rd_kafka_poll_set_consumer(rk);
  rd_kafka_queue_t* queue = rd_kafka_queue_get_consumer(rk);
  return std::shared_ptr<ConsumerHandle>(new ConsumerHandle(rk, queue));
}

ConsumerHandle::~ConsumerHandle() {
  close_in_background([rk = rk_, queue = queue_] {
    if (queue) rd_kafka_queue_destroy(queue);
    rd_kafka_consumer_close(rk);
    rd_kafka_destroy(rk);
  });
}

}  // namespace orvane
