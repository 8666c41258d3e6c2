// Prices held in memory, column by column, as the rows the engine replays.
// Every row is checked as a row of a price file is; an error names the
// row (as its line, from 1) and the column (its place among the columns
// given: the time first).
#pragma once

#include <tarnvex/replay/prices.h>
#include <tarnvex/replay/results.h>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "input/price_rows.h"
#include "input/times/time_zone.h"

namespace tarnvex::replay {

class MemoryRows final : public PriceRows {
 public:
  // Throws UsageError when the columns make neither ticks, trades nor bars,
  // or differ in length.
  // clock: the times are local times of it (none: UTC).
  MemoryRows(const PriceColumns& columns, std::string name, bool skipBadRows,
             std::shared_ptr<const LocalClock> clock = nullptr);
  [[nodiscard]] PriceKind Kind() const override { return kind_; }
  [[nodiscard]] bool AskFromSpread() const override { return trades_; }
  [[nodiscard]] bool HasSpread() const override { return hasSpread_; }
  [[nodiscard]] bool HasAskBars() const override { return hasAskBars_; }
  [[nodiscard]] std::uint64_t Total() const override { return columns_.time.size(); }
  void ReadTicks(ThreadPool& pool, const ConsumeRows<Quote>& consume) override;
  void ReadBars(ThreadPool& pool, const ConsumeRows<Bar>& consume) override;
  // With skipBadRows: the rows left out.
  [[nodiscard]] const SkippedRows& Skipped() const { return skipped_; }
  [[nodiscard]] bool SkipsBadRows() const { return skipBadRows_; }

 private:
  template <typename Row>
  void ReadAll(ThreadPool& pool, const ConsumeRows<Row>& consume);
  template <typename Row>
  void ReadSerially(const ConsumeRows<Row>& consume);
  // Fills the row at index, or throws InputError naming its place; its time
  // is held to the row before's, when given.
  void Read(std::size_t index, const double* previous, Quote& quote) const;
  void Read(std::size_t index, const double* previous, Bar& bar) const;
  // Rows [first, end) onto rows, the first held to previous when given.
  template <typename Row>
  void ReadRun(std::size_t first, std::size_t end, const double* previous,
               std::vector<Row>& rows) const;
  [[noreturn]] void Fail(std::size_t index, std::size_t column, const std::string& message) const;
  [[nodiscard]] double Time(std::size_t index, const double* previous) const;
  // A local time of the clock in UTC, or throws InputError for one the
  // clock skips.
  [[nodiscard]] double Utc(std::size_t index, double local) const;

  PriceColumns columns_;
  std::string name_;
  bool skipBadRows_;
  PriceKind kind_ = PriceKind::Ticks;
  bool trades_ = false;
  bool hasSpread_ = false;
  bool hasAskBars_ = false;
  std::shared_ptr<const LocalClock> clock_;
  SkippedRows skipped_;
};

}  // namespace tarnvex::replay
