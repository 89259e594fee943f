/*
 * Keeps the consumer map and two ways to stop its entries in bulk: a non-blocking one for program
 * exit, and a cluster-wide one that signals, waits and then erases. Both act only through each
 * entry's shared stop flag.
 */
#include "consumer/consumer_registry.h"

#include <boost/asio/as_tuple.hpp>
#include <boost/asio/steady_timer.hpp>
#include <boost/asio/this_coro.hpp>
#include <boost/asio/use_awaitable.hpp>

#include <chrono>
#include <vector>

namespace orvane {

bool ConsumerManager::stop_all_if_free() {
  // try_to_lock means exit never waits on a worker that holds the lock; the false result tells the
  // caller that nothing was set.
  std::unique_lock lock(mutex, std::try_to_lock);
  if (!lock.owns_lock()) return false;
  for (auto& [id, c] : consumers) c.stop->store(true, std::memory_order_seq_cst);
  return true;
}

boost::asio::awaitable<void> ConsumerManager::stop_all_for_cluster(std::string cluster_id) {
  {
    std::lock_guard lock(mutex);
    for (auto& [id, c] : consumers)
      if (c.clusterId == cluster_id) c.stop->store(true, std::memory_order_seq_cst);
  }
  boost::asio::steady_timer timer(co_await boost::asio::this_coro::executor, std::chrono::milliseconds(100));
  // as_tuple hands a cancelled or failed wait back as a value instead of throwing, so the entries
  // are still removed.
  co_await timer.async_wait(boost::asio::as_tuple(boost::asio::use_awaitable));
  std::vector<ActiveConsumer> removed;
  {
    std::lock_guard lock(mutex);
    for (auto it = consumers.begin(); it != consumers.end();) {
      if (it->second.clusterId != cluster_id) {
        ++it;
        continue;
      }
      // A consumer started during the wait must end as well, not run on unseen.
      it->second.stop->store(true, std::memory_order_seq_cst);
      removed.push_back(std::move(it->second));
      it = consumers.erase(it);
    }
  }
  // `removed` lets go of the consumers here, outside the lock.
}

std::shared_ptr<ConsumerManager> new_consumer_state() { return std::make_shared<ConsumerManager>(); }

}  // namespace orvane
