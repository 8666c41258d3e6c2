// The price file as rows: ticks (time, bid, ask), trades (time, price)
// or bars (time, open, high, low, close, optionally spread, optionally the
// bars of the ask), laid out as its first lines and the options say (see
// input/layout/price_layout.h).
#pragma once

#include <tarnvex/replay/errors.h>
#include <tarnvex/replay/prices.h>
#include <tarnvex/replay/request.h>
#include <tarnvex/replay/results.h>

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "input/byte_source.h"
#include "input/fields.h"
#include "input/layout/price_layout.h"
#include "input/line_reader.h"
#include "input/times/time_parser.h"

namespace tarnvex::replay {

// What a reader does with what its layout detection refuses.
enum class ReaderMode {
  Replay,   // throws it
  Inspect,  // keeps it for Refusal() and reads no row
};

// A row and its time as nanoseconds since 1970 UTC, exact where the file
// writes no finer digits (the row's double keeps about 240 ns near now).
template <typename Row>
struct Stamped : Row {
  std::int64_t nanoseconds;
};

// --skip-bad-rows leaves out a few bad rows, never most of prices read
// wrong: throws InputError when it left out more than a small share of
// them, saying of what a share is left out (readRight) and what to do.
void RefuseMostSkipped(const std::string& name, const SkippedRows& skipped, std::size_t kept,
                       const std::string& readRight, const std::string& advice);

class PriceReader {
 public:
  // Reads the first lines, decides the layout and moves past any header.
  // Throws InputError on a layout it cannot read, std::invalid_argument on
  // options that do not hold.
  PriceReader(std::string name, std::unique_ptr<ByteSource> source,
              const LayoutOptions& options = {}, ReaderMode mode = ReaderMode::Replay);
  // Reads rows without a header, laid out as layout's; line numbers count
  // from 1 at the first byte of body.
  PriceReader(const PriceReader& layout, std::string_view body);
  [[nodiscard]] const std::string& Name() const { return lines_.Name(); }
  // The first row whose time was read (even if the rest of that row then
  // failed): its time, line, time field and 1-based column of that field.
  struct FirstTime {
    bool known = false;
    double time = 0;
    std::size_t line = 0;
    std::string text;
    std::size_t column = 0;
  };
  [[nodiscard]] const FirstTime& First() const { return first_; }
  // The rest of the file, raw (see LineReader::ReadRaw).
  std::size_t ReadRaw(char* buffer, std::size_t size) { return lines_.ReadRaw(buffer, size); }
  ByteSource* Source() { return lines_.Source(); }
  [[nodiscard]] PriceKind Kind() const { return kind_; }
  [[nodiscard]] bool HasSpread() const { return spreadColumn_ >= 0; }
  [[nodiscard]] const PriceLayout& Layout() const { return *layout_; }
  // A trades file: one price a row, which NextTick gives as the bid with a
  // NaN ask; the caller makes the ask from the spread.
  [[nodiscard]] bool AskFromSpread() const { return layout_->askFromSpread; }
  // Bars of bid and of ask prices (Bar's ask fields are NaN otherwise).
  [[nodiscard]] bool HasAskBars() const { return askBars_; }
  // --skip-bad-rows: rows that fail are left out and counted, not thrown.
  [[nodiscard]] bool SkipsBadRows() const { return skipBadRows_; }
  [[nodiscard]] const SkippedRows& Skipped() const { return skipped_; }
  // The message of a time out of the file's order, as this reader words it
  // (for the readers of later blocks, which find it at their first row).
  [[nodiscard]] std::string OutOfOrder(std::string_view text, double time, double previous) const;
  // ReaderMode::Inspect: why the layout was refused, or null.
  [[nodiscard]] const InputError* Refusal() const { return refusal_.get(); }
  // The next row; false at the end. Throws InputError on a bad row.
  bool NextTick(Quote& quote);
  bool NextBar(Bar& bar);
  // The same, with the row's time in nanoseconds beside its double.
  bool NextStampedTick(Stamped<Quote>& row);
  bool NextStampedBar(Stamped<Bar>& row);

  // After a row failed: whether it and every line after it are a footer
  // (text such as "Source: ..." or a total line, at most a few, blank lines
  // among them). They are then taken, listed by Footer(), and the rows
  // end; otherwise the caller goes on with the row's error. Once a footer
  // is found, false.
  [[gnu::cold]] bool EndsInFooter();
  // The footer's lines; numbered from the reader's line 1.
  [[nodiscard]] const std::vector<SkippedLine>& Footer() const { return footer_; }
  // The footer the readers of the blocks found, in the file's lines.
  void SetFooter(std::vector<SkippedLine> lines) { footer_ = std::move(lines); }
  [[nodiscard]] std::size_t LineNumber() const { return lines_.LineNumber(); }
  [[nodiscard]] std::uint64_t BytesRead() const { return lines_.BytesRead(); }
  [[nodiscard]] std::uint64_t TotalBytes() const { return lines_.TotalBytes(); }

 private:
  void Configure();
  // "the header names", "columns names" (the option marked), ...
  [[nodiscard]] std::string ColumnsNamed() const;
  [[gnu::cold, gnu::noinline]] void CountQuotedFields() const;
  // The steps of a row, inlined into NextTick and NextBar.
  [[gnu::always_inline]] bool NextLine();
  [[gnu::always_inline]] void SplitRow();
  // Decimal commas take a path of their own, so that the numbers of other
  // files are read as fast as ever.
  template <bool kDecimalComma>
  [[gnu::always_inline]] void ReadTick(Quote& quote);
  template <bool kDecimalComma>
  [[gnu::always_inline]] void ReadBar(Bar& bar);
  // --skip-bad-rows at the end: refuses a file most of whose rows it left
  // out.
  void CheckShareSkipped() const;
  // A row of decimal commas, or one --skip-bad-rows may leave out (false),
  // kept out of the way of the others.
  template <typename Row>
  [[gnu::cold, gnu::noinline]] bool SlowRow(Row& row);
  template <typename Row>
  bool Salvage(void (PriceReader::*read)(Row&), Row& row);
  template <bool kDecimalComma>
  double Number(int column, const char* what);
  // A number with thousands separators or a decimal comma.
  [[gnu::cold, gnu::noinline]] double StyledNumber(const Field& field, const char* what) const;
  double Time();
  [[nodiscard]] std::string TimeText() const;
  // A line that is no row but text: its time field starts with a letter
  // and is not a time.
  [[nodiscard]] bool FooterLine(std::string_view line);
  // What a refusal of a bad row adds: how many of the first rows are like
  // it, and that --skip-bad-rows leaves such rows out.
  [[nodiscard, gnu::cold]] std::string BadRowAdvice(std::size_t like) const;
  // The error paths of Number and Time, kept out of their way.
  [[noreturn, gnu::cold, gnu::noinline]] void BadNumber(const Field& field, const char* what) const;
  [[noreturn, gnu::cold, gnu::noinline]] void BadTime(const Field& field, int problem, double time);
  [[noreturn, gnu::cold, gnu::noinline]] void TooManyFields(std::size_t count,
                                                            std::size_t firstExtra) const;

  LineReader lines_;
  std::shared_ptr<const PriceLayout> layout_;
  std::unique_ptr<InputError> refusal_;
  // The layout's columns, at hand for every row.
  PriceKind kind_ = PriceKind::Ticks;
  char separator_ = ',';
  FieldSplitter split_ = nullptr;
  int timeColumn_ = -1;
  int timeOfDayColumn_ = -1;
  int columns_[4] = {-1, -1, -1, -1};  // bid and ask (-1 for trades), or open, high, low, close
  int askColumns_[4] = {-1, -1, -1, -1};
  int spreadColumn_ = -1;
  bool askBars_ = false;
  bool quoted_ = false;
  bool decimalComma_ = false;
  char decimalMark_ = '.';
  char thousands_ = 0;
  bool newestFirst_ = false;
  bool skipBadRows_ = false;
  bool plainRows_ = true;  // neither decimal commas nor --skip-bad-rows
  const char* bidName_ = "bid";
  std::size_t needed_ = 0;
  std::size_t headerFields_ = 0;
  std::string_view line_;
  std::vector<Field> fields_;
  TimeParser times_;
  double lastTime_ = 0;
  bool haveLast_ = false;
  FirstTime first_;
  SkippedRows skipped_;
  std::size_t kept_ = 0;  // rows --skip-bad-rows kept
  std::vector<SkippedLine> footer_;
  bool footerFound_ = false;
};

}  // namespace tarnvex::replay
