#include "util/thread_pool.h"

#include <algorithm>
#include <utility>

namespace tarnvex::replay {

ThreadPool::ThreadPool(unsigned threads) {
  if (threads <= 1) {
    return;
  }
  workers_.reserve(threads);
  try {
    for (unsigned t = 0; t < threads; ++t) {
      workers_.emplace_back(&ThreadPool::Work, this);
    }
  } catch (...) {
    {
      const std::lock_guard lock(mutex_);
      stopping_ = true;
    }
    work_.notify_all();
    for (std::thread& worker : workers_) {
      worker.join();
    }
    throw;
  }
}

ThreadPool::~ThreadPool() {
  std::deque<std::function<void()>> dropped;
  {
    const std::lock_guard lock(mutex_);
    stopping_ = true;
    dropped.swap(queue_);
  }
  work_.notify_all();
  for (std::thread& worker : workers_) {
    worker.join();
  }
}

void ThreadPool::Failed(std::exception_ptr error) {
  {
    const std::lock_guard lock(mutex_);
    if (!error_) {
      error_ = std::move(error);
    }
  }
  Cancel();
}

void ThreadPool::Submit(std::function<void()> task, bool urgent) {
  {
    const std::lock_guard lock(mutex_);
    if (cancelled_) {
      return;
    }
    if (urgent) {
      queue_.push_front(std::move(task));
    } else {
      queue_.push_back(std::move(task));
    }
  }
  work_.notify_one();
}

void ThreadPool::RunQueued() {
  if (!workers_.empty()) {
    return;
  }
  for (;;) {
    std::function<void()> task;
    {
      const std::lock_guard lock(mutex_);
      if (queue_.empty()) {
        return;
      }
      task = std::move(queue_.front());
      queue_.pop_front();
    }
    try {
      task();
    } catch (...) {
      Failed(std::current_exception());
    }
  }
}

void ThreadPool::Work() {
  std::unique_lock lock(mutex_);
  for (;;) {
    work_.wait(lock, [this] { return stopping_ || !queue_.empty(); });
    if (queue_.empty()) {
      return;
    }
    std::function<void()> task = std::move(queue_.front());
    queue_.pop_front();
    ++running_;
    lock.unlock();
    try {
      task();
    } catch (...) {
      Failed(std::current_exception());
    }
    // The task's captures go before the pool says it is idle: they may
    // hold what the waiting caller is about to free.
    task = nullptr;
    lock.lock();
    --running_;
    if (running_ == 0 && queue_.empty()) {
      idle_.notify_all();
    }
  }
}

void ThreadPool::Wait() {
  RunQueued();
  std::exception_ptr error;
  {
    std::unique_lock lock(mutex_);
    idle_.wait(lock, [this] { return running_ == 0 && queue_.empty(); });
    error = std::exchange(error_, nullptr);
    cancelled_ = false;
  }
  if (error) {
    std::rethrow_exception(error);
  }
}

void ThreadPool::Cancel() {
  // The dropped tasks are destroyed outside the lock: what they hold may
  // report back to whoever is waiting for them.
  std::deque<std::function<void()>> dropped;
  {
    const std::lock_guard lock(mutex_);
    cancelled_ = true;
    dropped.swap(queue_);
    if (running_ == 0) {
      idle_.notify_all();
    }
  }
}

bool ThreadPool::Cancelled() const {
  const std::lock_guard lock(mutex_);
  return cancelled_;
}

}  // namespace tarnvex::replay
