#include "input/memory_rows.h"

#include <tarnvex/replay/errors.h>

#include <cmath>
#include <limits>
#include <type_traits>

#include "input/times/time_parser.h"
#include "util/numbers.h"
#include "util/ordered_blocks.h"
#include "util/time_format.h"

namespace tarnvex::replay {
namespace {

// Rows converted a block at a time: large enough that the blocks the
// engine streams ahead of its slowest unit (a few) span hours of ticks, so
// that the units playing them work side by side rather than in turn.
constexpr std::size_t kRowsAtOnce = 262144;
constexpr std::int64_t kMinute = 60'000'000'000;

// The columns given, by name, for the messages.
std::string Given(const PriceColumns& c) {
  // An empty column counts as not given, here and in the constructor, so arrays of zero rows are
  // refused as missing.
  std::string names;
  const auto add = [&](bool given, const char* name) {
    if (given) {
      names += (names.empty() ? "" : ", ") + std::string(name);
    }
  };
  add(!c.time.empty(), "time");
  add(!c.bid.empty(), "bid");
  add(!c.ask.empty(), "ask");
  add(!c.price.empty(), "price");
  add(!c.open.empty(), "open");
  add(!c.high.empty(), "high");
  add(!c.low.empty(), "low");
  add(!c.close.empty(), "close");
  add(!c.spread.empty(), "spread");
  add(!c.askOpen.empty(), "ask open");
  add(!c.askHigh.empty(), "ask high");
  add(!c.askLow.empty(), "ask low");
  add(!c.askClose.empty(), "ask close");
  return names.empty() ? "none" : names;
}

}  // namespace

double TimeOfNanoseconds(std::int64_t nanoseconds) {
  // Whole minutes and what lies within the minute, without the overflow
  // that subtracting the remainder would risk near INT64_MIN.
  std::int64_t minutes = nanoseconds / kMinute;
  std::int64_t within = nanoseconds % kMinute;
  if (within < 0) {
    within += kMinute;
    --minutes;
  }
  return static_cast<double>(minutes) * 60.0 + static_cast<double>(within) / 1e9;
}

MemoryRows::MemoryRows(const PriceColumns& columns, std::string name, bool skipBadRows,
                       std::shared_ptr<const LocalClock> clock)
    : columns_(columns),
      name_(std::move(name)),
      skipBadRows_(skipBadRows),
      clock_(std::move(clock)) {
  const PriceColumns& c = columns_;
  // A column of no rows is given all the same: prices of no rows replay as
  // a price file of a header alone.
  const auto has = [](const auto& column) { return column.data() != nullptr || !column.empty(); };
  const bool ticks = has(c.bid) || has(c.ask);
  const bool trades = has(c.price);
  const bool bars = has(c.open) || has(c.high) || has(c.low) || has(c.close);
  const bool askBars = has(c.askOpen) || has(c.askHigh) || has(c.askLow) || has(c.askClose);
  const auto refuse = [&](const std::string& problem) {
    throw UsageError(name_ + ": " + problem + " (given: " + Given(c) + ")");
  };
  if (!has(c.time) && (ticks || trades || bars)) {
    refuse("the prices need their times");
  }
  if (static_cast<int>(ticks) + static_cast<int>(trades) + static_cast<int>(bars) != 1) {
    refuse("give bid and ask (ticks), price (trades) or open, high, low and close (bars)");
  }
  if (ticks && (!has(c.bid) || !has(c.ask))) {
    refuse("ticks need both bid and ask");
  }
  if (bars && (!has(c.open) || !has(c.high) || !has(c.low) || !has(c.close))) {
    refuse("bars need open, high, low and close");
  }
  if (!bars && (askBars || has(c.spread))) {
    refuse("a spread and ask bars belong to bars");
  }
  if (askBars && (!has(c.askOpen) || !has(c.askHigh) || !has(c.askLow) || !has(c.askClose))) {
    refuse("ask bars need their open, high, low and close");
  }
  if (askBars && has(c.spread)) {
    refuse("give ask bars or a spread, not both");
  }
  const std::size_t rows = c.time.size();
  for (const std::span<const double>* column :
       {&c.bid, &c.ask, &c.price, &c.open, &c.high, &c.low, &c.close, &c.spread, &c.askOpen,
        &c.askHigh, &c.askLow, &c.askClose}) {
    if (!column->empty() && column->size() != rows) {
      refuse("every column must have as many rows as the times (" + std::to_string(rows) + ")");
    }
  }
  kind_ = bars ? PriceKind::Bars : PriceKind::Ticks;
  trades_ = trades;
  hasSpread_ = has(c.spread);
  hasAskBars_ = askBars;
}

void MemoryRows::Fail(std::size_t index, std::size_t column, const std::string& message) const {
  // A row in memory has no line to look at: its time names it too (the
  // messages about the time quote it already).
  const double time = TimeOfNanoseconds(columns_.time[index]);
  if (column == 1 || !(time >= kEarliestTime && time <= kLatestTime)) {
    throw InputError(name_, index + 1, column, message);
  }
  std::string stamp = FormatIsoTime(time);
  if (clock_) {
    stamp.pop_back();  // the local time of the clock, not UTC
    stamp += " " + clock_->Name();
  }
  throw InputError(name_, index + 1, column, message + " (the row of " + stamp + ")");
}

double MemoryRows::Time(std::size_t index, const double* previous) const {
  double time = TimeOfNanoseconds(columns_.time[index]);
  if (clock_) {
    time = Utc(index, time);
  }
  if (time < kEarliestTime || time > kLatestTime) [[unlikely]] {
    Fail(index, 1, OutsideClockMessage(FormatIsoTime(time)));
  }
  if (previous != nullptr && time < *previous) [[unlikely]] {
    Fail(
        index, 1,
        OutOfOrderMessage(FormatIsoTime(time), time, *previous, TimeLayout{}, false, skipBadRows_));
  }
  return time;
}

double MemoryRows::Utc(std::size_t index, double local) const {
  // Far beyond the clock either way: refused below as outside it.
  if (!(local > 2 * kEarliestTime && local < 2 * kLatestTime)) {
    return local;
  }
  const double whole = std::floor(local);
  std::int64_t utc = 0;
  std::int64_t from = 0;
  std::int64_t to = 0;
  if (clock_->ToUtc(static_cast<std::int64_t>(whole), utc, from, to) ==
      LocalClock::Result::Nonexistent) [[unlikely]] {
    Fail(index, 1,
         "the local time " + FormatIsoTime(local) + " never occurs in " + clock_->Name() + ": " +
             clock_->DescribeGap(static_cast<std::int64_t>(whole)));
  }
  return static_cast<double>(utc) + (local - whole);
}

// The time is checked before the prices, so a row that is both out of order and badly priced is
// reported for its time. ReadAll relies on this when it reads a first row again.
void MemoryRows::Read(std::size_t index, const double* previous, Quote& quote) const {
  quote.time = Time(index, previous);
  const char* bid = trades_ ? "price" : "bid";
  quote.bid = trades_ ? columns_.price[index] : columns_.bid[index];
  // A trade has no ask of its own, and NaN marks it as absent. The bid above ask test below is
  // false for NaN, so trades pass it.
  quote.ask = trades_ ? std::nan("") : columns_.ask[index];
  if (!std::isfinite(quote.bid) || (!trades_ && !std::isfinite(quote.ask))) {
    const bool bidBad = !std::isfinite(quote.bid);
    Fail(index, bidBad ? 2 : 3,
         std::string("the ") + (bidBad ? bid : "ask") + " " +
             Exact(bidBad ? quote.bid : quote.ask) + " is not a finite number");
  }
  if (!(quote.bid > 0)) {
    Fail(index, 2, std::string("the ") + bid + " must be above zero");
  }
  if (quote.bid > quote.ask) {
    Fail(index, 2, "the bid " + Exact(quote.bid) + " is above the ask " + Exact(quote.ask));
  }
}

void MemoryRows::Read(std::size_t index, const double* previous, Bar& bar) const {
  const PriceColumns& c = columns_;
  bar.time = Time(index, previous);
  bar.open = c.open[index];
  bar.high = c.high[index];
  bar.low = c.low[index];
  bar.close = c.close[index];
  bar.spread = c.spread.empty() ? std::nan("") : c.spread[index];
  // The constructor takes ask columns only as a full set of four, so one of them speaks for all.
  const bool askBars = !c.askOpen.empty();
  bar.askOpen = askBars ? c.askOpen[index] : std::nan("");
  bar.askHigh = askBars ? c.askHigh[index] : std::nan("");
  bar.askLow = askBars ? c.askLow[index] : std::nan("");
  bar.askClose = askBars ? c.askClose[index] : std::nan("");
  const double values[] = {bar.open,    bar.high,    bar.low,    bar.close,   bar.spread,
                           bar.askOpen, bar.askHigh, bar.askLow, bar.askClose};
  constexpr const char* kNames[] = {"open",     "high",     "low",     "close",    "spread",
                                    "ask open", "ask high", "ask low", "ask close"};
  for (std::size_t v = 0; v < std::size(values); ++v) {
    // Indexes 0 to 3 are the bar itself, 4 the spread and 5 to 8 the ask bar. Columns not given
    // hold NaN on purpose and must not be refused for it.
    const bool given = v < 4 || (v == 4 ? !c.spread.empty() : askBars);
    if (given && !std::isfinite(values[v])) {
      Fail(index, v + 2,
           std::string("the ") + kNames[v] + " " + Exact(values[v]) + " is not a finite number");
    }
  }
  // Testing the low is enough to keep all four prices above zero, because the checks below refuse
  // a bar whose low exceeds another of them.
  if (!(bar.low > 0)) {
    Fail(index, 4, "the low must be above zero");
  }
  if (bar.high < bar.open || bar.high < bar.close || bar.high < bar.low) {
    Fail(index, 3, "the high is below the open, the low or the close of its bar");
  }
  if (bar.low > bar.open || bar.low > bar.close) {
    Fail(index, 4, "the low is above the open or the close of its bar");
  }
  if (!c.spread.empty() && bar.spread < 0) {
    Fail(index, 6, "the spread must not be negative");
  }
  if (!askBars) {
    return;
  }
  if (bar.askHigh < bar.askOpen || bar.askHigh < bar.askClose || bar.askHigh < bar.askLow) {
    Fail(index, 7, "the ask high is below the open, the low or the close of its ask bar");
  }
  if (bar.askLow > bar.askOpen || bar.askLow > bar.askClose) {
    Fail(index, 8, "the ask low is above the open or the close of its ask bar");
  }
  // Compared price by price, and equal values pass. As each bid is above zero, each ask is then
  // too.
  const double bids[4] = {bar.open, bar.high, bar.low, bar.close};
  const double asks[4] = {bar.askOpen, bar.askHigh, bar.askLow, bar.askClose};
  for (std::size_t i = 0; i < 4; ++i) {
    if (bids[i] > asks[i]) {
      Fail(index, i + 2,
           std::string("the bid ") + kNames[i] + " " + Exact(bids[i]) + " is above the ask " +
               kNames[i] + " " + Exact(asks[i]));
    }
  }
}

template <typename Row>
void MemoryRows::ReadRun(std::size_t first, std::size_t end, const double* previous,
                         std::vector<Row>& rows) const {
  if constexpr (std::is_same_v<Row, Quote>) {
    if (!trades_ && !clock_) {
      // Ticks in UTC, the most common prices by far: the checks of Read
      // inline, a row failing any of them read again by Read, which names
      // what is wrong (a NaN fails every comparison).
      const std::int64_t* times = columns_.time.data();
      const double* bids = columns_.bid.data();
      const double* asks = columns_.ask.data();
      double last = previous != nullptr ? *previous : -std::numeric_limits<double>::infinity();
      for (std::size_t i = first; i < end; ++i) {
        const Quote quote{TimeOfNanoseconds(times[i]), bids[i], asks[i]};
        if (!(quote.time >= kEarliestTime && quote.time <= kLatestTime && quote.time >= last &&
              quote.bid > 0 && quote.bid <= quote.ask &&
              quote.ask < std::numeric_limits<double>::infinity())) [[unlikely]] {
          Quote checked{};
          Read(i, i > first || previous != nullptr ? &last : nullptr, checked);
        }
        rows.push_back(quote);
        last = quote.time;
      }
      return;
    }
  }
  for (std::size_t i = first; i < end; ++i) {
    Row row{};
    Read(i, i > first ? &rows.back().time : previous, row);
    rows.push_back(row);
  }
}

template <typename Row>
void MemoryRows::ReadSerially(const ConsumeRows<Row>& consume) {
  std::vector<Row> rows;
  const std::size_t count = columns_.time.size();
  double last = 0;
  bool haveLast = false;
  std::size_t kept = 0;
  for (std::size_t first = 0; first < count; first += kRowsAtOnce) {
    const std::size_t end = std::min(count, first + kRowsAtOnce);
    rows.clear();
    rows.reserve(end - first);
    for (std::size_t i = first; i < end; ++i) {
      Row row{};
      try {
        Read(i, haveLast ? &last : nullptr, row);
      } catch (const InputError& error) {
        if (!skipBadRows_) {
          throw;
        }
        // A row left out leaves no trace: the next is held to the last kept.
        skipped_.Add(error);
        continue;
      }
      last = row.time;
      haveLast = true;
      rows.push_back(row);
    }
    kept += rows.size();
    if (!rows.empty()) {
      consume(rows, end);
    }
  }
  // Rows out of time order or of the wrong prices, most of them: given
  // wrong (a frame newest first, columns swapped), never left out.
  if (skipBadRows_) {
    RefuseMostSkipped(name_, skipped_, kept, "prices given right, so they are likely given wrong",
                      "put the rows in time order, and mend or drop the bad rows if they are bad");
  }
}

namespace {

// The rows [first, end) converted on the pool: the first one is held to
// the last of the block before when the blocks are handed over in order.
template <typename Row>
struct ConvertedBlock {
  // The range leaves out end. After a failure, rows holds those before the bad one, and error
  // waits until the block's turn comes.
  std::size_t first = 0, end = 0;
  std::vector<Row> rows;
  std::unique_ptr<InputError> error;
};

}  // namespace

template <typename Row>
void MemoryRows::ReadAll(ThreadPool& pool, const ConsumeRows<Row>& consume) {
  // Whether a row is kept depends on the rows kept before it.
  if (skipBadRows_ || pool.Serial()) {
    ReadSerially(consume);
    return;
  }
  using Block = ConvertedBlock<Row>;
  const std::size_t count = columns_.time.size();
  const std::size_t inFlight = std::min<std::size_t>(pool.Threads(), 16) + 1;
  std::vector<std::unique_ptr<Block>> spare;
  OrderedBlocks<Block> pending(pool);
  double last = 0;
  bool haveLast = false;
  const auto convert = [this](Block& block) {
    block.rows.clear();
    block.rows.reserve(block.end - block.first);
    block.error.reset();
    try {
      ReadRun(block.first, block.end, nullptr, block.rows);
    } catch (const InputError& error) {
      block.error = std::make_unique<InputError>(error);
    }
  };
  const auto take = [&] {
    std::unique_ptr<Block> block = pending.Take();
    // The first row is held to the row before, ahead of anything the
    // block found later in its rows: read again, it throws its own error.
    if (haveLast && (block->error || block->rows.front().time < last)) {
      Row first{};
      Read(block->first, &last, first);
    }
    if (block->error) {
      throw InputError(*block->error);
    }
    last = block->rows.back().time;
    haveLast = true;
    consume(block->rows, block->end);
    spare.push_back(std::move(block));
  };
  for (std::size_t first = 0; first < count; first += kRowsAtOnce) {
    std::unique_ptr<Block> block;
    if (spare.empty()) {
      block = std::make_unique<Block>();
    } else {
      block = std::move(spare.back());
      spare.pop_back();
    }
    block->first = first;
    block->end = std::min(count, first + kRowsAtOnce);
    pending.Push(std::move(block), convert);
    while (pending.Pending() >= inFlight) {
      take();
    }
  }
  while (pending.Pending() > 0) {
    take();
  }
}

// For ticks and trades only: Read indexes the bid or price column without checking that it was
// given.
void MemoryRows::ReadTicks(ThreadPool& pool, const ConsumeRows<Quote>& consume) {
  ReadAll<Quote>(pool, consume);
}

// For bars only, as open, high, low and close are indexed for each row.
void MemoryRows::ReadBars(ThreadPool& pool, const ConsumeRows<Bar>& consume) {
  ReadAll<Bar>(pool, consume);
}

}  // namespace tarnvex::replay
