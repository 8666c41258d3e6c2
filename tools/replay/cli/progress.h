// A progress bar on standard error, drawn only when it is a terminal.
#pragma once

#include <chrono>
#include <cstdint>
#include <string>

namespace tarnvex::replay {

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

}  // namespace tarnvex::replay
