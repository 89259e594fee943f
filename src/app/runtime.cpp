/*
 * Starts the worker threads that run the io_context, which a work guard keeps from returning
 * early. Shutdown happens once and stops the workers and the blocking pool, waiting only a bounded
 * time for the threads to finish.
 */
#include "app/runtime.h"

#include <boost/asio/post.hpp>

namespace orvane {

Runtime::Runtime(unsigned workers, unsigned blocking_threads)
    : guard_(asio::make_work_guard(io_)), blocking_pool_(blocking_threads) {
  // Passing 0 workers means hardware concurrency, but never fewer than 2, since that count may be
  // reported as 0.
  if (workers == 0) workers = std::max(2u, std::thread::hardware_concurrency());
  for (unsigned i = 0; i < workers; ++i)
    threads_.emplace_back([this] {
      io_.run();
      finished_.fetch_add(1);
    });
}

void Runtime::post_blocking(std::function<void()> f) { asio::post(blocking_pool_, std::move(f)); }

Runtime::~Runtime() {
  shutdown(std::chrono::milliseconds(2000));
}

void Runtime::shutdown(std::chrono::milliseconds bound) {
  if (stopped_) return;
  stopped_ = true;
  guard_.reset();
  io_.stop();
  blocking_pool_.stop();
  auto deadline = std::chrono::steady_clock::now() + bound;
  while (finished_.load() < threads_.size() && std::chrono::steady_clock::now() < deadline)
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  for (auto& t : threads_) {
    // Joins only when every worker has finished; otherwise each thread is detached rather than
    // joined.
    if (finished_.load() == threads_.size()) t.join();
    else t.detach();
  }
}

}  // namespace orvane
