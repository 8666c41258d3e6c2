/*
 * Runs queued tasks on worker threads, or on the caller when there are none. Submit fills one of
 * two queues and adds a worker when the free ones are too few; a worker takes a task under the
 * lock, runs it unlocked and signals when nothing is left. One mutex guards the queues, counts and
 * flags, another the list of threads. An exception drops the queued work, and the pool ignores
 * submissions until Wait has run.
 */
#include "util/thread_pool.h"

#include <algorithm>
#include <system_error>
#include <utility>

namespace tarnvex::replay {

ThreadPool::ThreadPool(unsigned threads) {
  if (threads <= 1) {
    return;
  }
  threads_ = threads;
  // Counted before the thread exists, because the worker lowers free_ as soon as it takes a task.
  started_ = 1;
  free_ = 1;
  workers_.reserve(threads);
  workers_.emplace_back(&ThreadPool::Work, this);
}

ThreadPool::~ThreadPool() {
  // Declared out here so that dropped tasks are destroyed after the workers are joined, with no
  // lock held.
  std::deque<std::function<void()>> dropped;
  std::deque<std::function<void()>> droppedUrgent;
  {
    const std::lock_guard lock(mutex_);
    stopping_ = true;
    dropped.swap(queue_);
    droppedUrgent.swap(urgent_);
  }
  work_.notify_all();
  const std::lock_guard lock(startMutex_);
  for (std::thread& worker : workers_) {
    worker.join();
  }
}

bool ThreadPool::Start() {
  try {
    const std::lock_guard lock(startMutex_);
    workers_.emplace_back(&ThreadPool::Work, this);
    return true;
  } catch (const std::system_error&) {
    const std::lock_guard lock(mutex_);
    // Takes back what Submit counted in advance; otherwise later submissions would rely on a
    // worker that does not exist.
    --started_;
    --free_;
    return false;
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
  bool start = false;
  {
    const std::lock_guard lock(mutex_);
    if (cancelled_) {
      return;
    }
    (urgent ? urgent_ : queue_).push_back(std::move(task));
    // With one worker free and two tasks queued, 2 > 1 starts another. Counting it under this lock
    // keeps simultaneous submissions within threads_.
    if (urgent_.size() + queue_.size() > free_ && started_ < threads_ && !stopping_) {
      ++started_;
      ++free_;
      start = true;
    }
  }
  work_.notify_one();
  // Outside the lock, since Start locks mutex_ itself when it fails.
  if (start) {
    Start();
  }
}

std::function<void()> ThreadPool::TakeLocked() {
  // The caller must have checked that a task is queued: front() on an empty deque is undefined.
  std::deque<std::function<void()>>& from = urgent_.empty() ? queue_ : urgent_;
  std::function<void()> task = std::move(from.front());
  from.pop_front();
  return task;
}

void ThreadPool::RunQueued() {
  if (threads_ > 0) {
    return;
  }
  for (;;) {
    std::function<void()> task;
    {
      const std::lock_guard lock(mutex_);
      if (EmptyLocked()) {
        return;
      }
      task = TakeLocked();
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
    work_.wait(lock, [this] { return stopping_ || !EmptyLocked(); });
    if (EmptyLocked()) {
      return;
    }
    std::function<void()> task = TakeLocked();
    ++running_;
    --free_;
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
    ++free_;
    if (running_ == 0 && EmptyLocked()) {
      idle_.notify_all();
    }
  }
}

void ThreadPool::Wait() {
  RunQueued();
  std::exception_ptr error;
  {
    std::unique_lock lock(mutex_);
    idle_.wait(lock, [this] { return running_ == 0 && EmptyLocked(); });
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
  std::deque<std::function<void()>> droppedUrgent;
  {
    const std::lock_guard lock(mutex_);
    cancelled_ = true;
    dropped.swap(queue_);
    droppedUrgent.swap(urgent_);
    // Otherwise the last running task gives the signal when it ends.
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
