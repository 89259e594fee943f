#include "consumer/consumer_registry.h"

namespace orvane {

bool ConsumerManager::stop_all_if_free() {
  std::unique_lock lock(mutex, std::try_to_lock);
  if (!lock.owns_lock()) return false;
  for (auto& [id, c] : consumers) c.stop->store(true, std::memory_order_seq_cst);
  return true;
}

std::shared_ptr<ConsumerManager> new_consumer_state() { return std::make_shared<ConsumerManager>(); }

}  // namespace orvane
