// What a price file holds and how it is written, decided once from its
// first lines before any row is read: the separator, which lines are its
// header, what each column is taken as, the layout and clock of its times,
// whether it runs newest first, how it writes its numbers and the decimals
// of its prices. `inspect` prints it; the readers of every block of the
// file share it.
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

// A line before the rows that is not one of them: a title above the
// header, a second header line below it.
struct SkippedLine {
  std::size_t number;
  std::string text;
  std::string why;  // "not a header", ...
};

struct PriceLayout {
  char separator = ',';
  bool quoted = false;      // fields in double quotes may hold the separator
  bool header = true;       // a line names the columns
  bool namesGiven = false;  // by --columns (a header line is then skipped)
  bool guessed = false;     // no header, no --columns: named from the values
  // How the prices write their numbers: 1,234.56 or (decimal commas)
  // 1.234,56; thousands 0 when they write none.
  bool decimalComma = false;
  bool decimalCommaGiven = false;  // by --decimal-comma, not from the prices
  char thousands = 0;
  bool askFromSpread = false;  // trades: one price a row
  bool askBars = false;        // bars of bid and of ask prices
  bool newestFirst = false;    // replayed from the last row to the first
  PriceKind kind = PriceKind::Ticks;
  std::size_t skipRows = 0;           // lines left out by --skip-rows, before all else
  std::vector<SkippedLine> skipped;   // lines after those that are neither header nor row
  std::size_t headerLine = 1;         // the header's line
  std::size_t linesBefore = 0;        // lines after --skip-rows the rows start after
  std::vector<std::string> names;     // the header's texts, or the names of --columns
  std::string codePage;               // of a header that is not UTF-8, when its bytes tell
  std::vector<std::string> firstRow;  // the fields of the first row of prices
  std::size_t firstRowLine = 0;       // 0: no row in the first lines
  std::vector<ColumnRole> roles;      // one per column of names
  int time = -1;
  int timeOfDay = -1;
  int prices[4] = {-1, -1, -1, -1};     // bid and ask, or open, high, low and close
  int askPrices[4] = {-1, -1, -1, -1};  // the ask bars' open, high, low and close
  int spread = -1;
  int decimals = -1;       // the prices' decimals in the first rows; -1: no prices seen
  std::size_t needed = 0;  // fields a row must have
  TimeLayout times;
  double smallestStep = 0;  // the power of ten most prices of the first rows are multiples of
  std::size_t sampled = 0;  // rows looked at for the decimals
  // Bad rows among those: an ask below the bid, a bar whose prices lie
  // outside its high and low, an empty price (for the refusal of one).
  std::size_t askBelowBid = 0;
  std::size_t outsideBar = 0;
  std::size_t emptyPrice = 0;
};

// Text lines below the rows ("Source: ...", a total line) that end a file
// as its footer, at most; and the bytes they and the blank lines among
// them take, at most.
inline constexpr std::size_t kMostFooterLines = 10;
inline constexpr std::size_t kFooterBytes = std::size_t{64} << 10;
// Whether text starts, after blanks and double quotes, with a letter (or
// with a byte of a letter beyond ASCII): what a footer does, never a
// number or a time of digits.
bool StartsWithLetter(std::string_view text);

// Decides the layout from the first bytes of a file (after any byte order
// mark and the lines of --skip-rows, skipRows of them); whole says that
// they are the whole file. Throws InputError at the line and column that
// decide, or UsageError for options that do not hold together. layout
// keeps what was found before an error, for inspect.
void DetectLayout(const std::string& name, std::string_view sample, bool whole,
                  const LayoutOptions& options, std::size_t skipRows, PriceLayout& layout);

}  // namespace tarnvex::replay
