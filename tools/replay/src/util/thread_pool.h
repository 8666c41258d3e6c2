// The tool's one pool of worker threads. Everything that runs in parallel
// (parsing the price file, the replays) is a task on it; no other part of
// the tool starts a thread.
#pragma once

#include <condition_variable>
#include <cstddef>
#include <deque>
#include <exception>
#include <functional>
#include <mutex>
#include <thread>
#include <vector>

namespace tarnvex::replay {

class ThreadPool {
 public:
  // With threads of 1 or less no thread is started: the tasks queue up and
  // run on the caller, in RunQueued and Wait. Otherwise the threads start
  // as the work needs them, up to threads: one at once (std::system_error
  // when it cannot be started), another whenever more tasks are queued
  // than threads are free to take them. A short run does not pay for
  // threads it would not use. A later thread that cannot be started leaves
  // the pool with the ones it has.
  explicit ThreadPool(unsigned threads);
  ~ThreadPool();
  ThreadPool(const ThreadPool&) = delete;
  ThreadPool& operator=(const ThreadPool&) = delete;

  // The threads the pool may start, whether it has yet or not.
  [[nodiscard]] unsigned Threads() const { return threads_; }
  [[nodiscard]] bool Serial() const { return threads_ == 0; }

  // Queues a task; tasks start in the order they were submitted, urgent
  // ones before all others. A task that throws cancels the pool: the tasks
  // still queued are dropped, later submissions are ignored, and Wait
  // rethrows the first exception.
  void Submit(std::function<void()> task, bool urgent = false);
  // Waits until every submitted task has finished, then rethrows the first
  // exception a task threw (and the pool may be used again).
  void Wait();
  // Without threads: runs the queued tasks, and those they queue, on the
  // caller; with threads it does nothing. A caller about to wait for what
  // tasks produce calls it first.
  void RunQueued();
  // Drops the queued tasks; running ones finish. Wait then returns.
  void Cancel();
  [[nodiscard]] bool Cancelled() const;

 private:
  void Work();
  void Failed(std::exception_ptr error);
  // Starts one more worker; false when the system refuses.
  bool Start();
  // The next task, urgent ones first; the lock is held.
  std::function<void()> TakeLocked();
  [[nodiscard]] bool EmptyLocked() const { return urgent_.empty() && queue_.empty(); }

  mutable std::mutex mutex_;
  std::condition_variable work_;
  std::condition_variable idle_;
  std::deque<std::function<void()>> urgent_;  // each queue in the order submitted
  std::deque<std::function<void()>> queue_;
  std::size_t running_ = 0;
  unsigned threads_ = 0;
  unsigned started_ = 0;  // workers started or being started
  std::size_t free_ = 0;  // of those, the ones not running a task
  bool stopping_ = false;
  bool cancelled_ = false;
  std::exception_ptr error_;
  std::mutex startMutex_;  // guards workers_, which Submit may grow from any thread
  std::vector<std::thread> workers_;
};

}  // namespace tarnvex::replay
