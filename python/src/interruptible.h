// A run of the engine without the GIL, which Ctrl-C stops: the run goes on
// a thread of its own while the calling thread waits, looking for a signal
// ten times a second; on one it asks the run to stop, waits for it, and
// raises what the signal's handler raised (KeyboardInterrupt).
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
Result Interruptible(const std::function<Result(std::stop_token)>& run) {
  std::stop_source stop;
  std::packaged_task<Result(std::stop_token)> task(run);
  std::future<Result> done = task.get_future();
  std::thread runner(std::move(task), stop.get_token());
  bool interrupted = false;
  {
    const pybind11::gil_scoped_release unlocked;
    while (done.wait_for(std::chrono::milliseconds(100)) != std::future_status::ready) {
      const pybind11::gil_scoped_acquire locked;
      if (PyErr_CheckSignals() != 0) {
        interrupted = true;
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
  return done.get();
}

}  // namespace tarnvex::python
