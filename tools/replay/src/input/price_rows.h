// The rows of the prices in time order, whether read from a price file or
// taken from columns in memory: what the engine replays.
#pragma once

#include <tarnvex/replay/prices.h>

#include <cstdint>
#include <functional>
#include <vector>

#include "input/price_reader.h"
#include "util/thread_pool.h"

namespace tarnvex::replay {

// Hands the rows over in order, a block at a time, with how far the
// reading has come (of Total()); the consumer may take the rows (swap them
// out). Errors are InputError, the first in the prices winning.
template <typename Row>
using ConsumeRows = std::function<void(std::vector<Row>&, std::uint64_t)>;

class PriceRows {
 public:
  virtual ~PriceRows() = default;
  [[nodiscard]] virtual PriceKind Kind() const = 0;
  // Trades: one price a row, given as the bid with a NaN ask; the ask is
  // made from the spread.
  [[nodiscard]] virtual bool AskFromSpread() const = 0;
  // Bars with a spread column, or with bars of the ask.
  [[nodiscard]] virtual bool HasSpread() const = 0;
  [[nodiscard]] virtual bool HasAskBars() const = 0;
  // What the reading counts its way to: bytes of a file (0 when not known),
  // or rows in memory.
  [[nodiscard]] virtual std::uint64_t Total() const = 0;
  virtual void ReadTicks(ThreadPool& pool, const ConsumeRows<Quote>& consume) = 0;
  virtual void ReadBars(ThreadPool& pool, const ConsumeRows<Bar>& consume) = 0;
};

// The rows of a price file, after its header. A reader that skips bad rows
// is read on this thread: whether a row is kept depends on the rows kept
// before it, which the threads that parse later blocks cannot know.
class FileRows final : public PriceRows {
 public:
  explicit FileRows(PriceReader& reader) : reader_(reader) {}
  [[nodiscard]] PriceKind Kind() const override { return reader_.Kind(); }
  [[nodiscard]] bool AskFromSpread() const override { return reader_.AskFromSpread(); }
  [[nodiscard]] bool HasSpread() const override { return reader_.HasSpread(); }
  [[nodiscard]] bool HasAskBars() const override { return reader_.HasAskBars(); }
  [[nodiscard]] std::uint64_t Total() const override { return reader_.TotalBytes(); }
  void ReadTicks(ThreadPool& pool, const ConsumeRows<Quote>& consume) override;
  void ReadBars(ThreadPool& pool, const ConsumeRows<Bar>& consume) override;

 private:
  PriceReader& reader_;
};

}  // namespace tarnvex::replay
