#include "cli/progress.h"

#include <unistd.h>

#include <cstdio>

namespace tarnvex::replay::cli {

bool StandardErrorIsTerminal() { return ::isatty(STDERR_FILENO) == 1; }

Progress::Progress(std::string label, bool enabled)
    : label_(std::move(label)),
      enabled_(enabled),
      start_(std::chrono::steady_clock::now()),
      last_(start_) {}

Progress::~Progress() { Finish(); }

void Progress::Update(std::uint64_t done, std::uint64_t total) {
  // A total of 0 would make the fraction below a division by zero.
  if (!enabled_ || total == 0) {
    return;
  }
  const auto now = std::chrono::steady_clock::now();
  // Redraws at most every 100 ms, except for the first call and one that reaches the total, so the
  // full bar is not skipped.
  if (drawn_ && now - last_ < std::chrono::milliseconds(100) && done < total) {
    return;
  }
  last_ = now;
  drawn_ = true;
  const double fraction = static_cast<double>(done) / static_cast<double>(total);
  const double elapsed = std::chrono::duration<double>(now - start_).count();
  constexpr int kCells = 30;
  char bar[kCells + 1];
  // Rounds down: 0.5 fills 15 of 30 cells and 0.99 fills 29, so the bar is full only at the end.
  const int filled = static_cast<int>(fraction * kCells);
  for (int i = 0; i < kCells; ++i) {
    bar[i] = i < filled ? '#' : '.';
  }
  bar[kCells] = '\0';
  char left[32] = "";
  // Assumes a steady pace: 10 s at a fraction of 0.25 means 40 s in all, so 30 s left. Up to 1%
  // there is too little to go by, and a fraction of 0 would divide by zero.
  if (fraction > 0.01 && done < total) {
    std::snprintf(left, sizeof left, ", %.0f s left", elapsed / fraction - elapsed);
  }
  // The trailing spaces cover leftovers when the text gets shorter, as from "100 s left" to "99 s
  // left".
  std::fprintf(stderr, "\r%s [%s] %3.0f%%%s   ", label_.c_str(), bar, fraction * 100, left);
  std::fflush(stderr);
}

void Progress::Finish() {
  if (enabled_ && drawn_) {
    std::fprintf(stderr, "\r\033[K");
    std::fflush(stderr);
    // Makes a second call harmless, since the destructor calls this too.
    drawn_ = false;
  }
}

namespace {

// Files from this size on get a progress bar while they are read.
constexpr std::uint64_t kLargeFile = std::uint64_t{32} << 20;

}  // namespace

ProgressBars::ProgressBars(std::string pricesName, bool enabled)
    : state_(std::make_shared<State>(State{std::move(pricesName), enabled, {}, nullptr})) {}

ProgressCallback ProgressBars::Callback() {
  return [state = state_](Stage stage, std::uint64_t done, std::uint64_t total) {
    if (!state->stage || *state->stage != stage) {
      state->bar.reset();
      state->stage = stage;
      const bool large = total >= kLargeFile;
      switch (stage) {
        case Stage::Reading:
          state->bar = std::make_unique<Progress>("reading the days of " + state->pricesName,
                                                  state->enabled && large);
          break;
        case Stage::Replaying:
          state->bar =
              std::make_unique<Progress>("replaying " + state->pricesName, state->enabled && large);
          break;
        case Stage::Sweeping:
          state->bar = std::make_unique<Progress>("sweep", state->enabled);
          break;
        case Stage::WalkingForward:
          state->bar = std::make_unique<Progress>("walk-forward", state->enabled);
          break;
        case Stage::Stitching:
          state->bar = std::make_unique<Progress>("walk-forward, the test windows stitched",
                                                  state->enabled && large);
          break;
      }
    }
    state->bar->Update(done, total);
  };
}

// For use once no more updates will come: the stage stays recorded, and a bar is made only when
// the stage changes.
void ProgressBars::Finish() { state_->bar.reset(); }

}  // namespace tarnvex::replay::cli
