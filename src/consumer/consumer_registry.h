#pragma once
// The registry of running consumers: one entry per consumer id with the flags
// through which commands steer its consuming task.
#include <boost/asio/awaitable.hpp>

#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <unordered_map>

namespace orvane {

class ConsumerHandle;

struct ActiveConsumer {
  std::string consumerId;
  std::string clusterId;
  std::string topic;
  std::shared_ptr<ConsumerHandle> consumer;  // closed when the last reference goes
  std::shared_ptr<std::atomic<bool>> pause = std::make_shared<std::atomic<bool>>(false);
  std::shared_ptr<std::atomic<bool>> stop = std::make_shared<std::atomic<bool>>(false);
  uint64_t bufferLimit = 0;
};

// What a look-up hands out: references that stay valid after the entry is gone.
struct ConsumerRefs {
  std::shared_ptr<ConsumerHandle> consumer;
  std::shared_ptr<std::atomic<bool>> pause;
  std::shared_ptr<std::atomic<bool>> stop;
  uint64_t bufferLimit = 0;
};

// The lock is held for one map operation or one pass over the entries only,
// never across a wait, so a plain mutex never blocks a worker for long.
class ConsumerManager {
 public:
  std::mutex mutex;
  std::unordered_map<std::string, ActiveConsumer> consumers;

  // Stores the entry under its id, replacing one of the same id.
  void insert(ActiveConsumer consumer);
  std::optional<ConsumerRefs> look_up(const std::string& consumer_id);
  // An absent id is no error.
  void remove(const std::string& consumer_id);

  // Sets (pause) or clears (resume) the pause flag; an error text when the
  // consumer is unknown or belongs to another cluster.
  std::optional<std::string> pause_consuming(const std::string& consumer_id, const std::string& cluster_id,
                                             bool value);
  // Sets the stop flag, gives the task 100 ms to notice, then removes the
  // entry. An unknown id succeeds at once.
  boost::asio::awaitable<std::optional<std::string>> stop_consuming(std::string consumer_id, std::string cluster_id);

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
