// --skip-bad-rows: a row that fails (a time that does not exist or goes
// backwards, an ask below the bid, a number that does not parse) is left
// out instead of refusing the file, and counted; the count and the first
// few places are reported at the end, never silently.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <ostream>
#include <span>
#include <string>
#include <vector>

#include "model/input_error.h"
#include "model/prices.h"

namespace tarnvex::replay {

class ThreadPool;

class PriceReader;

struct SkippedRows {
  static constexpr std::size_t kShown = 5;
  std::size_t count = 0;
  std::vector<InputError> first;  // the first kShown, in file order
  void Add(const InputError& error);
  // "tarnvex-replay: left out 2 bad rows of FILE (--skip-bad-rows); the
  // first:" and one line per place.
  void Print(std::ostream& out, const std::string& name) const;
};

// Every row of the file in order, as ReadTicksInParallel and
// ReadBarsInParallel give them. A reader that skips bad rows is read on
// this thread: whether a row is kept depends on the rows kept before it,
// which the threads that parse later blocks cannot know.
void ReadTicks(PriceReader& reader, ThreadPool& pool,
               const std::function<void(std::vector<Quote>&, std::uint64_t)>& consume);
void ReadBars(PriceReader& reader, ThreadPool& pool,
              const std::function<void(std::vector<Bar>&, std::uint64_t)>& consume);

}  // namespace tarnvex::replay
