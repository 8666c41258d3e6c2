// Settings sweeps: every combination of the swept values, replayed on a
// pool of threads over one price list parsed once and shared read-only.
#pragma once

#include <cstddef>
#include <functional>
#include <ostream>
#include <span>
#include <string>
#include <vector>

#include "simulation.h"
#include "statistics.h"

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

// The prices a sweep replays: ticks, or bars with the paths to replay.
struct SweepPrices {
  PriceKind kind = PriceKind::Ticks;
  std::vector<Quote> quotes;
  std::vector<Bar> bars;
  std::vector<Path> paths;  // bars only
  double spreadPoints = 0;  // bars without a spread column
};

struct SweepRow {
  std::size_t combination;             // index in the order the axes enumerate
  std::vector<double> values;          // one per axis
  std::vector<Summary> perPath;        // one for ticks
  std::vector<Statistics> statistics;  // one per path, as perPath
  double rankKey;                      // total points; with several paths the lowest
};

// Runs every combination on jobs threads (0: one per core), each against
// the broker's rules. progress is called from the calling thread with the
// number of runs done.
std::vector<SweepRow> RunSweep(const Settings& base, const std::vector<SweepAxis>& axes,
                               std::span<const OrderRequest> orders, const SweepPrices& prices,
                               unsigned jobs,
                               const std::function<void(std::size_t, std::size_t)>& progress,
                               const BrokerRules& broker = {});

// Best first: the highest rank key, ties in combination order.
void RankSweep(std::vector<SweepRow>& rows);

// With a point value the money figures are written too.
void PrintSweepTable(std::ostream& out, const std::vector<SweepAxis>& axes,
                     const SweepPrices& prices, const std::vector<SweepRow>& rows,
                     std::size_t shown, const MoneyUnit& money = {});
void WriteSweepCsv(std::ostream& out, const std::vector<SweepAxis>& axes, const SweepPrices& prices,
                   const std::vector<SweepRow>& rows, const MoneyUnit& money = {});
void WriteSweepJson(std::ostream& out, const std::vector<SweepAxis>& axes,
                    const SweepPrices& prices, const std::vector<SweepRow>& rows,
                    const MoneyUnit& money = {});

}  // namespace tarnvex::replay
