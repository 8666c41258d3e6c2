// A progress bar on standard error, drawn only when it is a terminal.
#pragma once

#include <tarnvex/replay/request.h>

#include <chrono>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>

namespace tarnvex::replay::cli {

class Progress {
 public:
  // Draws nothing unless enabled (the caller decides: a terminal and a job
  // large enough to wait for).
  Progress(std::string label, bool enabled);
  ~Progress();
  // done out of total units; redraws at most ten times a second.
  void Update(std::uint64_t done, std::uint64_t total);
  void Finish();
  [[nodiscard]] bool Enabled() const { return enabled_; }

 private:
  std::string label_;
  bool enabled_;
  bool drawn_ = false;
  std::chrono::steady_clock::time_point start_;
  std::chrono::steady_clock::time_point last_;
};

bool StandardErrorIsTerminal();

// The progress bars of one run, stage by stage, as the request's progress
// callback draws them: on a terminal, and for reading and a single replay
// only when the file is large enough to wait for.
class ProgressBars {
 public:
  ProgressBars(std::string pricesName, bool enabled);
  [[nodiscard]] ProgressCallback Callback();
  // Clears the bar before the results are printed.
  void Finish();

 private:
  struct State {
    std::string pricesName;
    bool enabled;
    std::optional<Stage> stage;
    std::unique_ptr<Progress> bar;
  };
  std::shared_ptr<State> state_;
};

}  // namespace tarnvex::replay::cli
