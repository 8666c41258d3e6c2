// A run of the engine without the GIL, which Ctrl-C stops: the run goes on
// a thread of its own while the calling thread waits, looking for a signal
// ten times a second; on one it asks the run to stop, waits for it, and
// raises what the signal's handler raised (KeyboardInterrupt). poll, when
// given, runs with the GIL at each look and once at the end (a progress
// display); what it raises stops the run as a signal does.
#pragma once

#include <pybind11/pybind11.h>

#include <chrono>
#include <exception>
#include <functional>
#include <future>
#include <stop_token>
#include <thread>

namespace tarnvex::python {

template <typename Result>
Result Interruptible(const std::function<Result(std::stop_token)>& run,
                     const std::function<void()>& poll = {}) {
  std::stop_source stop;
  std::packaged_task<Result(std::stop_token)> task(run);
  std::future<Result> done = task.get_future();
  std::thread runner(std::move(task), stop.get_token());
  bool interrupted = false;
  std::exception_ptr raised;
  {
    const pybind11::gil_scoped_release unlocked;
    while (done.wait_for(std::chrono::milliseconds(100)) != std::future_status::ready) {
      const pybind11::gil_scoped_acquire locked;
      bool stopping = PyErr_CheckSignals() != 0;
      interrupted = stopping;
      if (!stopping && poll) {
        try {
          poll();
        } catch (...) {
          raised = std::current_exception();
          stopping = true;
        }
      }
      if (stopping) {
        stop.request_stop();
        const pybind11::gil_scoped_release waiting;
        done.wait();
        break;
      }
    }
  }
  runner.join();
  if (interrupted) {
    // The exception the signal's handler set is the one to raise.
    throw pybind11::error_already_set();
  }
  if (raised) {
    std::rethrow_exception(raised);
  }
  Result result = done.get();
  if (poll) {
    poll();
  }
  return result;
}

}  // namespace tarnvex::python
