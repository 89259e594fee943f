#pragma once
// The asynchronous runtime: command bodies and consuming tasks run as
// coroutines on a few worker threads; blocking librdkafka calls go to a
// separate pool so they never hold a worker.
#include <boost/asio/any_io_executor.hpp>
#include <boost/asio/awaitable.hpp>
#include <boost/asio/co_spawn.hpp>
#include <boost/asio/executor_work_guard.hpp>
#include <boost/asio/io_context.hpp>
#include <boost/asio/thread_pool.hpp>
#include <boost/asio/use_awaitable.hpp>

#include <atomic>
#include <functional>
#include <chrono>
#include <memory>
#include <thread>
#include <type_traits>
#include <vector>

namespace orvane {

namespace asio = boost::asio;

class Runtime {
 public:
  explicit Runtime(unsigned workers = 0, unsigned blocking_threads = 64);
  ~Runtime();
  Runtime(const Runtime&) = delete;
  Runtime& operator=(const Runtime&) = delete;

  asio::any_io_executor executor() { return io_.get_executor(); }
  asio::io_context& io() { return io_; }

  // Runs `f` on the blocking pool and resumes the caller on its own executor.
  template <class F>
  asio::awaitable<std::invoke_result_t<F>> blocking(F f) {
    using R = std::invoke_result_t<F>;
    // g++ 12 destroys a lambda written inside a co_await expression twice;
    // naming it first keeps its captures intact.
    auto task = [f = std::move(f)]() mutable -> asio::awaitable<R> { co_return f(); };
    co_return co_await asio::co_spawn(blocking_pool_, std::move(task), asio::use_awaitable);
  }

  // Runs `f` on the blocking pool without waiting for it.
  void post_blocking(std::function<void()> f);

  // Stops both pools and waits at most `bound` for their threads; threads
  // still busy in a blocking call are left to end with the process.
  void shutdown(std::chrono::milliseconds bound);

 private:
  asio::io_context io_;
  asio::executor_work_guard<asio::io_context::executor_type> guard_;
  asio::thread_pool blocking_pool_;
  std::vector<std::thread> threads_;
  std::atomic<unsigned> finished_{0};
  bool stopped_ = false;
};

}  // namespace orvane
