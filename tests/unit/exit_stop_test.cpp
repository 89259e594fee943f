/*
 * Tests stop_all_if_free, which sets every consumer's stop flag only when it can take the registry
 * mutex at once, and reports whether it did.
 */
#include <gtest/gtest.h>

#include "consumer/consumer_registry.h"

using namespace orvane;

namespace {

// Inserts entries straight into the map, so each one keeps its default pause and stop flags.
std::shared_ptr<ConsumerManager> registry_with(int n) {
  auto r = new_consumer_state();
  for (int i = 0; i < n; ++i) {
    ActiveConsumer c;
    c.consumerId = "c" + std::to_string(i);
    r->consumers.emplace(c.consumerId, c);
  }
  return r;
}

}  // namespace

TEST(ExitStop, SetsEveryStopFlagWhenTheLockIsFree) {
  auto empty = registry_with(0);
  EXPECT_TRUE(empty->stop_all_if_free());
  auto r = registry_with(3);
  EXPECT_TRUE(r->stop_all_if_free());
  EXPECT_EQ(r->consumers.size(), 3u);
  for (auto& [id, c] : r->consumers) {
    EXPECT_TRUE(c.stop->load()) << id;
    EXPECT_FALSE(c.pause->load()) << id;
  }
}

// With the mutex held here, the call returns false instead of waiting, and no flag changes.
TEST(ExitStop, ChangesNothingWhileTheLockIsHeld) {
  auto r = registry_with(2);
  std::unique_lock held(r->mutex);
  EXPECT_FALSE(r->stop_all_if_free());
  for (auto& [id, c] : r->consumers) EXPECT_FALSE(c.stop->load()) << id;
}
