// A price file read whole into columns, as a replay reads it, for a front
// that hands the prices on (the Python package's read_prices): the times
// to the nanosecond the file writes, the prices as the replay takes them.
#pragma once

#include <tarnvex/replay/prices.h>
#include <tarnvex/replay/request.h>
#include <tarnvex/replay/results.h>

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace tarnvex::replay {

struct PriceTable {
  PriceKind kind = PriceKind::Ticks;
  // The columns as PriceColumns names them: bid and ask; price (trades);
  // or open, high, low and close, then spread or ask_open, ask_high,
  // ask_low and ask_close when the file has them.
  std::vector<std::string> names;
  std::size_t rows = 0;
  // Nanoseconds since 1970 UTC, in time order: a file that runs newest
  // first is turned round, as a replay plays it.
  std::unique_ptr<std::int64_t[]> time;
  // The rows of each column, one column after the other.
  std::unique_ptr<double[]> values;
  bool newestFirst = false;
  // The rows left out, when the layout skips bad rows.
  std::optional<SkippedRows> skipped;
};

// Reads every row of the request's price file, with its layout options and
// jobs, as a replay reads it and with the same checks: throws InputError
// for a file or a row it cannot use, Cancelled when the stop token asks,
// std::bad_alloc when the columns do not fit in memory. Only a file: prices
// in memory are columns already (UsageError).
PriceTable ReadPriceTable(const Request& request);

}  // namespace tarnvex::replay
