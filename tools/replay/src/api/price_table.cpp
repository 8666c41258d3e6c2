// read_prices: the rows of a price file as columns, read by the replay's
// own reader. The blocks the threads parse are kept as they come and
// copied once into the columns, whose size is known only at the end.
#include <tarnvex/replay/price_table.h>

#include <algorithm>
#include <type_traits>

#include "api/opened_prices.h"
#include "input/parallel_reader.h"

namespace tarnvex::replay {
namespace {

constexpr std::size_t kRowsAtOnce = 16384;

template <typename Row>
using Blocks = std::vector<std::vector<Stamped<Row>>>;

// The columns of a row, in the order of PriceTable::names.
std::vector<std::string> NamesOf(const PriceReader& reader) {
  if (reader.Kind() == PriceKind::Ticks) {
    return reader.AskFromSpread() ? std::vector<std::string>{"price"}
                                  : std::vector<std::string>{"bid", "ask"};
  }
  std::vector<std::string> names{"open", "high", "low", "close"};
  if (reader.HasSpread()) {
    names.emplace_back("spread");
  }
  if (reader.HasAskBars()) {
    names.insert(names.end(), {"ask_open", "ask_high", "ask_low", "ask_close"});
  }
  return names;
}

void Put(const Stamped<Quote>& row, double* values, std::size_t rows, std::size_t at,
         std::size_t columns) {
  values[at] = row.bid;
  if (columns > 1) {
    values[rows + at] = row.ask;
  }
}

void Put(const Stamped<Bar>& row, double* values, std::size_t rows, std::size_t at,
         std::size_t columns) {
  const double all[] = {row.open,    row.high,    row.low,    row.close,   row.spread,
                        row.askOpen, row.askHigh, row.askLow, row.askClose};
  // The spread column, when there is one, comes before the ask bars.
  const std::size_t kFirst[] = {0, 1, 2, 3};
  for (const std::size_t c : kFirst) {
    values[c * rows + at] = all[c];
  }
  std::size_t column = 4;
  if (columns == 5 || columns == 9) {
    values[column++ * rows + at] = all[4];
  }
  if (columns >= 8) {
    for (std::size_t c = 5; c < 9; ++c) {
      values[column++ * rows + at] = all[c];
    }
  }
}

// Every row of the file into blocks, on the pool's threads where the rows
// do not depend on each other (as a replay reads them).
template <typename Row>
std::size_t Gather(PriceReader& reader, ThreadPool& pool, const std::stop_token& stop,
                   Blocks<Row>& blocks) {
  std::size_t rows = 0;
  const auto take = [&](std::vector<Stamped<Row>>& block, std::uint64_t) {
    if (stop.stop_requested()) {
      throw Cancelled();
    }
    rows += block.size();
    blocks.push_back(std::move(block));
    block = {};
  };
  const bool serial = reader.Layout().newestFirst || reader.SkipsBadRows();
  if (!serial) {
    if constexpr (std::is_same_v<Row, Quote>) {
      ReadStampedTicksInParallel(reader, pool, take);
    } else {
      ReadStampedBarsInParallel(reader, pool, take);
    }
    return rows;
  }
  bool (PriceReader::*next)(Stamped<Row>&) = nullptr;
  if constexpr (std::is_same_v<Row, Quote>) {
    next = &PriceReader::NextStampedTick;
  } else {
    next = &PriceReader::NextStampedBar;
  }
  std::vector<Stamped<Row>> block;
  block.reserve(kRowsAtOnce);
  Stamped<Row> row{};
  while ((reader.*next)(row)) {
    block.push_back(row);
    if (block.size() == kRowsAtOnce) {
      take(block, 0);
      block.reserve(kRowsAtOnce);
    }
  }
  if (!block.empty()) {
    take(block, 0);
  }
  return rows;
}

// The blocks into the table's columns, each block let go once copied; a
// file that runs newest first from its last row.
template <typename Row>
void Fill(Blocks<Row>& blocks, bool reversed, PriceTable& table) {
  const std::size_t rows = table.rows;
  const std::size_t columns = table.names.size();
  table.time = std::make_unique_for_overwrite<std::int64_t[]>(rows);
  table.values = std::make_unique_for_overwrite<double[]>(rows * columns);
  std::int64_t* time = table.time.get();
  double* values = table.values.get();
  if (rows == 0) {
    return;  // a file of its header alone: columns of no rows
  }
  std::size_t at = 0;
  for (std::vector<Stamped<Row>>& block : blocks) {
    for (const Stamped<Row>& row : block) {
      const std::size_t place = reversed ? rows - 1 - at : at;
      time[place] = row.nanoseconds;
      Put(row, values, rows, place, columns);
      ++at;
    }
    std::vector<Stamped<Row>>().swap(block);
  }
}

template <typename Row>
void ReadInto(PriceReader& reader, ThreadPool& pool, const std::stop_token& stop,
              PriceTable& table) {
  Blocks<Row> blocks;
  table.rows = Gather<Row>(reader, pool, stop, blocks);
  Fill<Row>(blocks, reader.Layout().newestFirst, table);
}

}  // namespace

PriceTable ReadPriceTable(const Request& request) {
  if (request.prices.InMemory()) {
    throw UsageError("prices", "", "the prices are in memory already: only a file is read");
  }
  OpenedPrices opened(request);
  PriceReader& reader = *opened.Reader();
  const std::unique_ptr<ThreadPool> pool = StartPool(request.jobs);
  PriceTable table;
  table.kind = reader.Kind();
  table.names = NamesOf(reader);
  table.newestFirst = reader.Layout().newestFirst;
  if (table.kind == PriceKind::Ticks) {
    ReadInto<Quote>(reader, *pool, request.stop, table);
  } else {
    ReadInto<Bar>(reader, *pool, request.stop, table);
  }
  if (reader.SkipsBadRows()) {
    table.skipped = reader.Skipped();
  }
  return table;
}

}  // namespace tarnvex::replay
