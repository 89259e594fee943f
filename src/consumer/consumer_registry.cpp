#include "consumer/consumer_registry.h"

#include <boost/asio/as_tuple.hpp>
#include <boost/asio/steady_timer.hpp>
#include <boost/asio/this_coro.hpp>
#include <boost/asio/use_awaitable.hpp>
#include <fmt/format.h>

#include <chrono>
#include <vector>

#include "consumer/consumer_handle.h"

namespace orvane {

namespace asio = boost::asio;

void ConsumerManager::insert(ActiveConsumer consumer) {
  std::string id = consumer.consumerId;
  std::lock_guard lock(mutex);
  consumers.insert_or_assign(std::move(id), std::move(consumer));
}

std::optional<ConsumerRefs> ConsumerManager::look_up(const std::string& consumer_id) {
  std::lock_guard lock(mutex);
  auto it = consumers.find(consumer_id);
  if (it == consumers.end()) return std::nullopt;
  return ConsumerRefs{it->second.consumer, it->second.pause, it->second.stop, it->second.bufferLimit};
}

void ConsumerManager::remove(const std::string& consumer_id) {
  std::shared_ptr<ConsumerHandle> last;  // released after the lock, it may close the client
  std::lock_guard lock(mutex);
  auto it = consumers.find(consumer_id);
  if (it == consumers.end()) return;
  last = std::move(it->second.consumer);
  consumers.erase(it);
}

std::optional<std::string> ConsumerManager::pause_consuming(const std::string& consumer_id,
                                                            const std::string& cluster_id, bool value) {
  std::lock_guard lock(mutex);
  auto it = consumers.find(consumer_id);
  if (it == consumers.end()) return fmt::format("Consumer {} not found", consumer_id);
  if (it->second.clusterId != cluster_id)
    return fmt::format("Consumer {} does not belong to cluster {}", consumer_id, cluster_id);
  it->second.pause->store(value);
  return std::nullopt;
}

asio::awaitable<std::optional<std::string>> ConsumerManager::stop_consuming(std::string consumer_id,
                                                                            std::string cluster_id) {
  {
    std::lock_guard lock(mutex);
    auto it = consumers.find(consumer_id);
    if (it == consumers.end()) co_return std::nullopt;
    if (it->second.clusterId != cluster_id)
      co_return fmt::format("Consumer {} does not belong to cluster {}", consumer_id, cluster_id);
    it->second.stop->store(true);
  }
  asio::steady_timer wait(co_await asio::this_coro::executor, std::chrono::milliseconds(100));
  co_await wait.async_wait(asio::as_tuple(asio::use_awaitable));
  remove(consumer_id);
  co_return std::nullopt;
}

bool ConsumerManager::stop_all_if_free() {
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
