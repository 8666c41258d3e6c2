// What a price file holds and how it is written, decided once from its
// first lines before any row is read: the separator, whether line 1 is a
// header, what each column is taken as, the layout and clock of its times,
// whether it runs newest first, and the decimals of its prices. `inspect`
// prints it; the readers of every block of the file share it.
#pragma once

#include <tarnvex/replay/prices.h>
#include <tarnvex/replay/request.h>

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

#include "input/times/time_layouts.h"

namespace tarnvex::replay {

enum class ColumnRole {
  Ignored,
  Time,
  TimeOfDay,  // joined to the date in the time column
  Bid,
  Ask,
  Price,  // trades: the bid, and the ask is the bid plus --spread
  Open,
  High,
  Low,
  Close,
  AskOpen,
  AskHigh,
  AskLow,
  AskClose,
  Spread,
};

// "time", "bid", "ask open", ...
const char* RoleName(ColumnRole role);

struct PriceLayout {
  char separator = ',';
  bool header = true;                 // line 1 names the columns
  bool namesGiven = false;            // by --columns (a header line is then skipped)
  std::vector<std::string> names;     // the header's texts, or the names of --columns
  std::vector<std::string> firstRow;  // the fields of the first row of prices
  std::size_t firstRowLine = 0;       // 0: no row in the first lines
  std::vector<ColumnRole> roles;      // one per column of names
  PriceKind kind = PriceKind::Ticks;
  bool askFromSpread = false;  // trades: one price a row
  bool askBars = false;        // bars of bid and of ask prices
  int time = -1;
  int timeOfDay = -1;
  int prices[4] = {-1, -1, -1, -1};     // bid and ask, or open, high, low and close
  int askPrices[4] = {-1, -1, -1, -1};  // the ask bars' open, high, low and close
  int spread = -1;
  std::size_t needed = 0;  // fields a row must have
  TimeLayout times;
  bool newestFirst = false;
  int decimals = -1;        // the prices' decimals in the first rows; -1: no prices seen
  std::size_t sampled = 0;  // rows looked at for the decimals
};

// Decides the layout from the first bytes of a file (after any byte order
// mark); whole says that they are the whole file. Throws InputError at the
// line and column that decide, or std::invalid_argument for options that
// do not hold together. layout keeps what was found before an error, for
// inspect. A file that runs newest first is refused unless allowed.
void DetectLayout(const std::string& name, std::string_view sample, bool whole,
                  const LayoutOptions& options, bool allowNewestFirst, PriceLayout& layout);

}  // namespace tarnvex::replay
