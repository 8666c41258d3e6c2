// Settings sweeps: every combination of the swept values, replayed by the
// engine over one reading of the price file.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <ostream>
#include <span>
#include <string>
#include <vector>

#include "csv_reader.h"
#include "quote_stream.h"
#include "simulation.h"
#include "statistics.h"
#include "thread_pool.h"

namespace tarnvex::replay {

struct SweepAxis {
  const SettingInfo* setting;
  std::vector<double> values;
  std::vector<std::string> texts;  // the values as printed
};

// Reads "NAME=V1,V2,..." or "NAME=FROM:TO:STEP" (FROM and TO included).
// Throws std::invalid_argument with a message naming the problem: an
// unknown setting, an empty range, a step of zero, a value that does not
// fit the setting.
SweepAxis ParseSweepAxis(const std::string& request);

// What a sweep replays each combination on: ticks, or bars through each
// of the chosen paths.
struct SweepLayout {
  bool bars = false;
  std::vector<Path> paths;  // bars only
  [[nodiscard]] std::size_t Runs() const { return bars ? paths.size() : 1; }
};

struct SweepRow {
  std::size_t combination;             // index in the order the axes enumerate
  std::vector<double> values;          // one per axis
  std::vector<Summary> perPath;        // one for ticks
  std::vector<Statistics> statistics;  // one per path, as perPath
  double rankKey;                      // total points; with several paths the lowest
};

// The number of combinations; throws std::invalid_argument when there are
// too many to run.
std::size_t CountCombinations(const std::vector<SweepAxis>& axes);

// Replays every combination over the rest of the price file on the pool,
// each against the broker's rules. progress is called from the calling
// thread with the work done so far.
std::vector<SweepRow> RunSweep(const Settings& base, const std::vector<SweepAxis>& axes,
                               std::span<const OrderRequest> orders, PriceReader& reader,
                               ThreadPool& pool, const SweepLayout& layout, double spreadPoints,
                               const std::function<void(std::uint64_t, std::uint64_t)>& progress,
                               const BrokerRules& broker = {});

// Best first: the highest rank key, ties in combination order.
void RankSweep(std::vector<SweepRow>& rows);

// With a point value the money figures are written too.
void PrintSweepTable(std::ostream& out, const std::vector<SweepAxis>& axes,
                     const SweepLayout& layout, const std::vector<SweepRow>& rows,
                     std::size_t shown, const MoneyUnit& money = {});
void WriteSweepCsv(std::ostream& out, const std::vector<SweepAxis>& axes, const SweepLayout& layout,
                   const std::vector<SweepRow>& rows, const MoneyUnit& money = {});
void WriteSweepJson(std::ostream& out, const std::vector<SweepAxis>& axes,
                    const SweepLayout& layout, const std::vector<SweepRow>& rows,
                    const MoneyUnit& money = {});

}  // namespace tarnvex::replay
