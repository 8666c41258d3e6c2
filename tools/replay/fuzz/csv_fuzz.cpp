// Feeds arbitrary bytes to the readers of the price file and the orders
// file. Any input must either read or fail with an InputError; a crash, a
// sanitizer report or another exception is a bug. The parallel reader, cut
// into tiny blocks, must give exactly the rows and the error of the reader
// that goes line by line, both read at positions, like a file, and from a stream.
// Each input is read as its first lines say, by position with a time
// zone, with lines skipped at the top (and decimal commas), and with bad
// rows left out. (The corpus files start with one byte for the block size,
// whose lowest bit also picks the columns by position.)
#include <tarnvex/replay/errors.h>

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "input/byte_source.h"
#include "input/orders_file.h"
#include "input/parallel_reader.h"
#include "input/price_reader.h"
#include "util/thread_pool.h"

namespace replay = tarnvex::replay;

namespace {

struct Outcome {
  std::vector<double> values;
  std::string error;
  bool operator==(const Outcome&) const = default;
};

void Add(Outcome& outcome, const replay::Quote& quote) {
  outcome.values.insert(outcome.values.end(), {quote.time, quote.bid, quote.ask});
}

void Add(Outcome& outcome, const replay::Bar& bar) {
  outcome.values.insert(outcome.values.end(),
                        {bar.time, bar.open, bar.high, bar.low, bar.close, bar.spread, bar.askOpen,
                         bar.askHigh, bar.askLow, bar.askClose});
}

// The next row as the replay reads a file row by row: a row that fails
// where only footer lines follow ends the rows instead.
template <typename Row>
bool NextRow(replay::PriceReader& reader, bool (replay::PriceReader::*next)(Row&), Row& row) {
  try {
    return (reader.*next)(row);
  } catch (const replay::InputError& error) {
    if (error.line() == 0 || error.line() != reader.LineNumber() || !reader.EndsInFooter()) {
      throw;
    }
    return false;
  }
}

Outcome Serial(std::string_view bytes, const replay::LayoutOptions& options) {
  Outcome outcome;
  try {
    replay::PriceReader reader("fuzz.csv", replay::MemoryBytes(bytes), options);
    // A file newest first runs the other way; the replay reverses it.
    const double order = reader.Layout().newestFirst ? -1 : 1;
    double last = -1e300;
    if (reader.Kind() == replay::PriceKind::Ticks) {
      replay::Quote quote{};
      while (NextRow(reader, &replay::PriceReader::NextTick, quote)) {
        // What the reader lets through is what the simulation relies on.
        if (!(quote.bid > 0) || quote.bid > quote.ask || order * quote.time < last ||
            std::isnan(quote.ask) != reader.AskFromSpread() || quote.time < replay::kEarliestTime ||
            quote.time > replay::kLatestTime) {
          __builtin_trap();
        }
        last = order * quote.time;
        Add(outcome, quote);
      }
    } else {
      replay::Bar bar{};
      while (NextRow(reader, &replay::PriceReader::NextBar, bar)) {
        if (!(bar.low > 0) || bar.low > bar.open || bar.low > bar.close || bar.high < bar.open ||
            bar.high < bar.close || order * bar.time < last || bar.open > bar.askOpen ||
            bar.close > bar.askClose || std::isnan(bar.askOpen) == reader.HasAskBars()) {
          __builtin_trap();
        }
        last = order * bar.time;
        Add(outcome, bar);
      }
    }
  } catch (const replay::InputError& error) {
    outcome.error = error.what();
  } catch (const std::invalid_argument& error) {
    outcome.error = error.what();
  }
  return outcome;
}

Outcome Parallel(std::string_view bytes, const replay::LayoutOptions& options, bool positional,
                 std::size_t blockSize) {
  Outcome outcome;
  try {
    replay::PriceReader reader("fuzz.csv", replay::MemoryBytes(bytes, positional), options);
    replay::ThreadPool pool(3);
    if (reader.Kind() == replay::PriceKind::Ticks) {
      replay::ReadTicksInParallel(
          reader, pool,
          [&](std::vector<replay::Quote>& rows, std::uint64_t) {
            for (const auto& row : rows) {
              Add(outcome, row);
            }
          },
          blockSize);
    } else {
      replay::ReadBarsInParallel(
          reader, pool,
          [&](std::vector<replay::Bar>& rows, std::uint64_t) {
            for (const auto& row : rows) {
              Add(outcome, row);
            }
          },
          blockSize);
    }
  } catch (const replay::InputError& error) {
    outcome.error = error.what();
  } catch (const std::invalid_argument& error) {
    outcome.error = error.what();
  }
  return outcome;
}

bool NewestFirst(std::string_view bytes, const replay::LayoutOptions& options) {
  try {
    return replay::PriceReader("fuzz.csv", replay::MemoryBytes(bytes), options)
        .Layout()
        .newestFirst;
  } catch (const replay::InputError&) {
    return false;
  } catch (const std::invalid_argument&) {
    return false;
  }
}

// The same error and the same rows; after an error the parallel reader may
// have handed over fewer rows (those of whole blocks before the failing one).
bool SameBits(const Outcome& a, const Outcome& b) {
  if (a.error != b.error || b.values.size() > a.values.size() ||
      (a.error.empty() && a.values.size() != b.values.size())) {
    return false;
  }
  for (std::size_t i = 0; i < b.values.size(); ++i) {
    const double x = a.values[i];
    const double y = b.values[i];
    if (!(x == y || (x != x && y != y))) {  // NaN: a bar without a spread
      return false;
    }
  }
  return true;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size == 0) {
    return 0;
  }
  // The first byte picks the block size; the rest is the file.
  const std::size_t blockSize = 8 + data[0] % 248;
  const std::string_view bytes(reinterpret_cast<const char*>(data + 1), size - 1);
  // The file as its first lines say, and read by position (as a file
  // without a header is) with a zone that changes its offset.
  replay::LayoutOptions byPosition;
  byPosition.columns =
      data[0] % 2 == 0
          ? std::vector<std::string>{"time", "bid", "ask"}
          : std::vector<std::string>{"date",  "time",     "open",     "high",    "low",
                                     "close", "ask_open", "ask_high", "ask_low", "ask_close"};
  byPosition.timezone = "Europe/Berlin";
  // Lines left out at the top, and decimal commas.
  replay::LayoutOptions skipping;
  skipping.skipRows = 1 + data[0] % 3;
  skipping.decimalComma = (data[0] & 4) != 0;
  for (const replay::LayoutOptions& options : {replay::LayoutOptions{}, byPosition, skipping}) {
    const Outcome serial = Serial(bytes, options);
    // A file newest first is never read in parallel: the blocks' order is
    // that of time.
    if (NewestFirst(bytes, options)) {
      continue;
    }
    if (!SameBits(serial, Parallel(bytes, options, true, blockSize)) ||
        !SameBits(serial, Parallel(bytes, options, false, blockSize))) {
      __builtin_trap();
    }
  }
  // Bad rows left out: read row by row only, as the replay reads them.
  replay::LayoutOptions salvaging;
  salvaging.skipBadRows = true;
  Serial(bytes, salvaging);
  try {
    replay::ReadOrders("fuzz-orders.csv", replay::MemoryBytes(bytes));
  } catch (const replay::InputError&) {
  }
  return 0;
}
