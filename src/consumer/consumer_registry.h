#pragma once
// The registry of running consumers: one entry per consumer id with the flags
// through which commands steer its consuming task.
#include <boost/asio/awaitable.hpp>

#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <unordered_map>

namespace orvane {

struct ActiveConsumer {
  std::string consumerId;
  std::string clusterId;
  std::string topic;
  std::shared_ptr<void> consumer;  // the librdkafka consumer, owned by reference count
  std::shared_ptr<std::atomic<bool>> pause = std::make_shared<std::atomic<bool>>(false);
  std::shared_ptr<std::atomic<bool>> stop = std::make_shared<std::atomic<bool>>(false);
  uint64_t bufferLimit = 0;
};

// The lock is held for one map operation or one pass over the entries only,
// never across a wait, so a plain mutex never blocks a worker for long.
class ConsumerManager {
 public:
  std::mutex mutex;
  std::unordered_map<std::string, ActiveConsumer> consumers;

  // At program exit: sets every stop flag if the lock is free right now.
  // Returns false when the lock was held and nothing changed.
  bool stop_all_if_free();

  // Stops every consumer of the cluster: sets their stop flags, waits 100 ms
  // for their tasks to notice, then removes them, setting the flag of any
  // entry that was registered during the wait too. The lock is never held
  // across the wait.
  boost::asio::awaitable<void> stop_all_for_cluster(std::string cluster_id);
};

std::shared_ptr<ConsumerManager> new_consumer_state();

}  // namespace orvane
