// Prices held in memory, column by column, as the rows the engine replays.
// Every row is checked as a row of a price file is; an error names the
// row (as its line, from 1) and the column (its place among the columns
// given: the time first).
#pragma once

#include <tarnvex/replay/prices.h>
#include <tarnvex/replay/results.h>

#include <cstdint>
#include <string>
#include <vector>

#include "input/price_rows.h"

namespace tarnvex::replay {

class MemoryRows final : public PriceRows {
 public:
  // Throws UsageError when the columns make neither ticks, trades nor bars,
  // or differ in length.
  MemoryRows(const PriceColumns& columns, std::string name, bool skipBadRows);
  [[nodiscard]] PriceKind Kind() const override { return kind_; }
  [[nodiscard]] bool AskFromSpread() const override { return trades_; }
  [[nodiscard]] bool HasSpread() const override { return !columns_.spread.empty(); }
  [[nodiscard]] bool HasAskBars() const override { return !columns_.askOpen.empty(); }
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
  [[noreturn]] void Fail(std::size_t index, std::size_t column, const std::string& message) const;
  [[nodiscard]] double Time(std::size_t index, const double* previous) const;

  PriceColumns columns_;
  std::string name_;
  bool skipBadRows_;
  PriceKind kind_ = PriceKind::Ticks;
  bool trades_ = false;
  SkippedRows skipped_;
};

}  // namespace tarnvex::replay
