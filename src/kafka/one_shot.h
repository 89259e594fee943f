#pragma once
// A value that one thread hands to one waiting coroutine. The setter may be a
// librdkafka thread: the coroutine always resumes through its own executor,
// never inside the setter.
#include <boost/asio/associated_executor.hpp>
#include <boost/asio/async_result.hpp>
#include <boost/asio/awaitable.hpp>
#include <boost/asio/post.hpp>
#include <boost/asio/use_awaitable.hpp>

#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <utility>

namespace orvane::kafka {

template <class T>
class OneShot : public std::enable_shared_from_this<OneShot<T>> {
 public:
  static std::shared_ptr<OneShot> create() { return std::shared_ptr<OneShot>(new OneShot()); }

  // The first value wins; later ones are dropped.
  void set(T value) {
    Resume resume;
    {
      std::lock_guard lock(mutex_);
      if (done_ || value_) return;
      if (!resume_) {
        value_.emplace(std::move(value));
        return;
      }
      resume = std::move(resume_);
      done_ = true;
    }
    resume(std::move(value));
  }

  // Waits once for the value.
  boost::asio::awaitable<T> wait() {
    auto self = this->shared_from_this();
    // Named, not written inside the co_await: g++ 12 would destroy it twice.
    auto initiate = [self](auto handler) {
      auto ex = boost::asio::get_associated_executor(handler);
      auto h = std::make_shared<decltype(handler)>(std::move(handler));
      Resume resume = [ex, h](T v) {
        boost::asio::post(ex, [h, v = std::move(v)]() mutable { std::move(*h)(std::move(v)); });
      };
      std::unique_lock lock(self->mutex_);
      if (self->value_) {
        T v = std::move(*self->value_);
        self->value_.reset();
        self->done_ = true;
        lock.unlock();
        resume(std::move(v));
        return;
      }
      self->resume_ = std::move(resume);
    };
    co_return co_await boost::asio::async_initiate<const boost::asio::use_awaitable_t<>, void(T)>(
        std::move(initiate), boost::asio::use_awaitable);
  }

 private:
  // Posts the waiting coroutine's resumption to its executor.
  using Resume = std::function<void(T)>;

  OneShot() = default;

  std::mutex mutex_;
  std::optional<T> value_;
  Resume resume_;
  bool done_ = false;
};

}  // namespace orvane::kafka
