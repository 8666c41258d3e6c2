#include "input/price_reader.h"

#include <fast_float/fast_float.h>
#include <tarnvex/replay/errors.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>
#include <type_traits>

#include "input/number_text.h"
#include "input/times/time_parser.h"
#include "util/plain_decimal.h"
#include "util/text.h"

namespace tarnvex::replay {
namespace {

constexpr std::size_t kLongestLine = std::size_t{1} << 20;
// The first bytes of a price file, from which its layout is decided: as
// much as the longest line, so that a first line too long is seen as such.
constexpr std::size_t kSampleBytes = kLongestLine;
// --skip-bad-rows leaves out a few bad rows, never most of a file that is
// read wrong: at most this share of the rows, or this many in a small file.
constexpr std::size_t kMostSkippedPercent = 1;
constexpr std::size_t kMostSkippedRows = 10;

}  // namespace

PriceReader::PriceReader(std::string name, std::unique_ptr<ByteSource> source,
                         const LayoutOptions& options, ReaderMode mode)
    : lines_(std::move(name), std::move(source)), skipBadRows_(options.skipBadRows) {
  // The mark has to go before any line is read: it would otherwise count as part of the first
  // line, whether that is skipped, a header or a row.
  const std::string_view start = lines_.Peek(3);
  if (start.size() >= 3 && std::memcmp(start.data(), "\xEF\xBB\xBF", 3) == 0) {
    lines_.Skip(3);  // a byte order mark
  }
  std::string_view line;
  std::size_t skipped = 0;
  while (skipped < options.skipRows && lines_.Next(line)) {
    ++skipped;  // --skip-rows: lines that are none of the table
  }
  // A sample that fills all of kSampleBytes is taken as cut short, so its last line may be
  // incomplete. One without any line break then holds only the start of a single line.
  const std::string_view sample = lines_.Peek(kSampleBytes);
  const bool whole = sample.size() < kSampleBytes;
  if (!whole && sample.find('\n') == std::string_view::npos) {
    lines_.Next(line);  // a first line too long for any CSV file: that error, as ever
  }
  auto layout = std::make_shared<PriceLayout>();
  try {
    DetectLayout(lines_.Name(), sample, whole, options, skipped, *layout);
  } catch (const InputError& error) {
    // When inspecting, the refusal is kept and the constructor goes on with the layout as far as
    // it was filled in. The header is then not skipped, and NextTick and NextBar return false at
    // once.
    if (mode != ReaderMode::Inspect) {
      throw;
    }
    refusal_ = std::make_unique<InputError>(error);
  }
  layout_ = std::move(layout);
  Configure();
  // The titles, the header and the header lines below it.
  for (std::size_t i = 0; i < layout_->linesBefore && !refusal_; ++i) {
    lines_.Next(line);
  }
}

// Shares the layout and detects nothing, so body must start at a row. Bad rows throw here whatever
// the other reader does, since skipBadRows_ stays false. No last time is carried over either: the
// first row's order against the text before body is for the caller to check.
PriceReader::PriceReader(const PriceReader& layout, std::string_view body)
    : lines_(layout.lines_.Name(), body), layout_(layout.layout_) {
  Configure();
}

void PriceReader::Configure() {
  const PriceLayout& layout = *layout_;
  kind_ = layout.kind;
  separator_ = layout.separator;
  quoted_ = layout.quoted;
  split_ = quoted_ ? QuotedSplitterFor(separator_) : SplitterFor(separator_);
  decimalComma_ = layout.decimalComma;
  decimalMark_ = decimalComma_ ? ',' : '.';
  plainRows_ = !decimalComma_ && !skipBadRows_;
  thousands_ = layout.thousands;
  timeColumn_ = layout.time;
  timeOfDayColumn_ = layout.timeOfDay;
  std::copy(std::begin(layout.prices), std::end(layout.prices), std::begin(columns_));
  std::copy(std::begin(layout.askPrices), std::end(layout.askPrices), std::begin(askColumns_));
  spreadColumn_ = layout.spread;
  askBars_ = layout.askBars;
  needed_ = layout.needed;
  headerFields_ = layout.names.size();
  newestFirst_ = layout.newestFirst;
  bidName_ = layout.askFromSpread ? "price" : "bid";
  times_ = TimeParser(layout.times);
}

inline bool PriceReader::NextLine() {
  for (;;) {
    if (!lines_.Next(line_)) {
      return false;
    }
    if (!line_.empty()) {
      return true;
    }
  }
}

inline void PriceReader::SplitRow() {
  // Split only as far as the last column the reader needs; count the rest.
  split_(line_, fields_, needed_);
  if (fields_.size() < needed_) {
    lines_.Fail(line_.size() + 1, "the row has " + std::to_string(fields_.size()) +
                                      " fields, but " + ColumnsNamed() + " " +
                                      std::to_string(headerFields_) + " columns" + BadRowAdvice(0));
  }
  const Field& last = fields_.back();
  std::size_t next = line_.find(separator_, last.offset + last.text.size());
  if (next != std::string_view::npos) [[unlikely]] {
    if (quoted_) {
      CountQuotedFields();
      return;
    }
    std::size_t count = needed_;
    std::size_t firstExtra = std::string_view::npos;
    for (; next != std::string_view::npos; next = line_.find(separator_, next + 1)) {
      if (++count == headerFields_ + 1) {
        firstExtra = next + 1;
      }
    }
    if (count > headerFields_) {
      TooManyFields(count, firstExtra);
    }
  }
}

std::string PriceReader::ColumnsNamed() const {
  return layout_->namesGiven
             ? MarkOption("columns") + " names"
             : std::string(layout_->guessed ? "the first rows have" : "the header names");
}

// Returns normally when the row has no more fields than the header: the separator SplitRow found
// was then inside quotes or before a column that is not read.
void PriceReader::CountQuotedFields() const {
  // Separators inside double quotes split no field.
  std::vector<Field> all;
  split_(line_, all, std::numeric_limits<std::size_t>::max());
  if (all.size() > headerFields_) {
    // Going back to the separator gives the place right after it, even if the field's text starts
    // later than that.
    const std::size_t separator = line_.rfind(separator_, all[headerFields_].offset - 1);
    TooManyFields(all.size(), separator + 1);
  }
}

void PriceReader::TooManyFields(std::size_t count, std::size_t firstExtra) const {
  std::string message =
      "the row has " + std::to_string(count) + " fields, " +
      (layout_->namesGiven ? MarkOption("columns") + " "
                           : std::string(layout_->guessed ? "the first rows " : "the header ")) +
      std::to_string(headerFields_);
  // 1,08493 where 1.08493 was meant: every field of digits, and more of them
  // than the header has columns.
  std::vector<Field> all;
  split_(line_, all, std::numeric_limits<std::size_t>::max());
  for (const Field& field : all) {
    if (field.text.starts_with('"') && !field.text.ends_with('"')) {
      lines_.Fail(field.offset + 1, QuotedFieldMessage(field.text));
    }
  }
  bool digits = true;
  for (std::size_t f = 1; f < all.size() && digits; ++f) {
    digits = !all[f].text.empty() &&
             all[f].text.find_first_not_of("0123456789") == std::string_view::npos;
  }
  if (digits && separator_ == ',') {
    message +=
        ": are these decimal commas? Prices must be written with a decimal point (1.08493), "
        "the fields separated by commas";
  } else {
    message += BadRowAdvice(0);
  }
  lines_.Fail(firstExtra + 1, message);
}

std::string PriceReader::BadRowAdvice(std::size_t like) const {
  if (skipBadRows_) {
    return {};
  }
  const std::size_t sampled = layout_->sampled;
  return " (" +
         (like > 1 ? std::to_string(like) + " of the first " + std::to_string(sampled) +
                         " rows are like it; "
                   : std::string()) +
         MarkOption("skip-bad-rows") + " leaves such rows out)";
}

template <bool kDecimalComma>
double PriceReader::Number(int column, const char* what) {
  const Field& field = fields_[static_cast<std::size_t>(column)];
  double value = 0;
  // With decimal commas a point only separates thousands (1.235 is 1235):
  // such a file takes the styled path for every number.
  if constexpr (!kDecimalComma) {
    if (ParsePlainDecimal(field.text, value)) [[likely]] {
      return value;
    }
  }
  const char* end = field.text.data() + field.text.size();
  // The decimal mark is the file's; thousands separators take the cold path.
  const auto result = fast_float::from_chars_advanced(
      field.text.data(), end, value,
      fast_float::parse_options{fast_float::chars_format::general, decimalMark_});
  if (result.ec != std::errc() || result.ptr != end || !std::isfinite(value)) [[unlikely]] {
    if (thousands_ != 0) {
      return StyledNumber(field, what);
    }
    BadNumber(field, what);
  }
  return value;
}

double PriceReader::StyledNumber(const Field& field, const char* what) const {
  double value = 0;
  if (!ReadStyledNumber(field.text, NumberStyle{decimalComma_ ? ',' : '.', thousands_}, value)) {
    BadNumber(field, what);
  }
  return value;
}

void PriceReader::BadNumber(const Field& field, const char* what) const {
  if (field.text.empty()) {
    lines_.Fail(field.offset + 1,
                std::string("the ") + what + " is empty" + BadRowAdvice(layout_->emptyPrice));
  }
  if (field.text.starts_with('"') && !field.text.ends_with('"')) {
    lines_.Fail(field.offset + 1, QuotedFieldMessage(field.text));
  }
  double value = 0;
  const char* end = field.text.data() + field.text.size();
  const auto result = fast_float::from_chars(field.text.data(), end, value);
  const bool spelled = field.text.find_first_of("iInN") != std::string_view::npos;
  if (result.ptr == end && !spelled &&
      (result.ec == std::errc::result_out_of_range || !std::isfinite(value))) {
    lines_.Fail(field.offset + 1, std::string("the ") + what + " " + QuoteInput(field.text) +
                                      " is out of range: no price is that large");
  }
  std::string message =
      std::string("the ") + what + " " + QuoteInput(field.text) +
      (result.ptr == end && spelled ? " is not a finite number" : " is not a number");
  if (thousands_ == ',' && field.text.find(',') != std::string_view::npos) {
    message += " (a comma in a number separates thousands, 1,234.56; pass " +
               MarkOption("decimal-comma") + " for prices written with decimal commas)";
  } else if (decimalComma_) {
    message += std::string(" (the prices take decimal commas") +
               (layout_->decimalCommaGiven ? ", " + MarkOption("decimal-comma")
                                           : std::string(", as the first rows write them")) +
               ": 1234,56 or 1.234,56)";
  } else if (separator_ != ',' && field.text.find(',') != std::string_view::npos) {
    message += " (the tool reads a decimal point; pass " + MarkOption("decimal-comma") +
               " for decimal commas)";
  } else {
    message += BadRowAdvice(0);
  }
  lines_.Fail(field.offset + 1, message);
}

std::string PriceReader::TimeText() const {
  std::string text(fields_[static_cast<std::size_t>(timeColumn_)].text);
  if (timeOfDayColumn_ >= 0) {
    text += " ";
    text += fields_[static_cast<std::size_t>(timeOfDayColumn_)].text;
  }
  return text;
}

// Covers the three ways Time can fail, in this order: the parser's own error (0 for none), a time
// outside the clock's range, and a time out of order. Each is reported by throwing, so Time never
// resumes after the call.
void PriceReader::BadTime(const Field& field, int problem, double time) {
  std::size_t offset = 0;
  if (problem != 0) {
    // A local time the clocks skipped is the date and the time of day.
    const auto error = static_cast<TimeParser::Error>(problem);
    const bool whole = error == TimeParser::Error::Nonexistent && timeOfDayColumn_ >= 0;
    const std::string text = whole ? TimeText() : std::string(field.text);
    const std::string message = times_.Describe(error, text, offset);
    lines_.Fail(field.offset + offset + 1, message);
  }
  const Field& timeField = fields_[static_cast<std::size_t>(timeColumn_)];
  const std::string text = TimeText();
  if (time < kEarliestTime || time > kLatestTime) {
    lines_.Fail(timeField.offset + 1, OutsideClockMessage(text));
  }
  if (!first_.known) {
    first_ = FirstTime{true, time, lines_.LineNumber(), text, timeField.offset + 1};
  }
  lines_.Fail(timeField.offset + 1, OutOfOrder(text, time, lastTime_));
}

std::string PriceReader::OutOfOrder(std::string_view text, double time, double previous) const {
  return OutOfOrderMessage(text, time, previous, layout_->times, newestFirst_, skipBadRows_);
}

// Gives the row's time and makes it the one the next row is compared with. That happens before the
// prices are read, so a row whose price then fails has already moved lastTime_; Salvage depends on
// knowing this.
double PriceReader::Time() {
  const Field& field = fields_[static_cast<std::size_t>(timeColumn_)];
  double time = 0;
  bool inTimeOfDay = false;
  const TimeParser::Error problem =
      timeOfDayColumn_ < 0
          ? times_.Parse(field.text, time)
          : times_.ParseJoined(field.text, fields_[static_cast<std::size_t>(timeOfDayColumn_)].text,
                               time, inTimeOfDay);
  // Equal times pass in both directions. Newest first, 30, 20, 20, 10 is in order and a 25 after
  // the 20 is not. The first row has nothing to be compared with, hence haveLast_.
  if (problem != TimeParser::Error::None || time < kEarliestTime || time > kLatestTime ||
      (haveLast_ && (newestFirst_ ? time > lastTime_ : time < lastTime_))) [[unlikely]] {
    BadTime(inTimeOfDay ? fields_[static_cast<std::size_t>(timeOfDayColumn_)] : field,
            static_cast<int>(problem), time);
  }
  if (!first_.known) [[unlikely]] {
    first_ = FirstTime{true, time, lines_.LineNumber(), TimeText(), field.offset + 1};
  }
  lastTime_ = time;
  haveLast_ = true;
  return time;
}

void RefuseMostSkipped(const std::string& name, const SkippedRows& skipped, std::size_t kept,
                       const std::string& readRight, const std::string& advice) {
  const std::size_t count = skipped.count;
  const std::size_t rows = count + kept;
  if (count <= kMostSkippedRows || count * 100 <= rows * kMostSkippedPercent) {
    return;
  }
  const std::uint64_t tenths = (std::uint64_t{count} * 1000 + rows / 2) / rows;
  const std::string share = std::to_string(tenths / 10) + "." + std::to_string(tenths % 10) + "%";
  throw InputError(name, 0, 0,
                   MarkOption("skip-bad-rows") + " would leave out " + std::to_string(count) +
                       " of its " + std::to_string(rows) + " rows (" + share + "), more than the " +
                       std::to_string(kMostSkippedPercent) + "% (or " +
                       std::to_string(kMostSkippedRows) + " rows) it leaves out of " + readRight +
                       "; the first: " + skipped.first.front().Spelled(MarkOption) + "; " + advice);
}

void PriceReader::CheckShareSkipped() const {
  RefuseMostSkipped(Name(), skipped_, kept_, "a file read right, so the file is likely read wrong",
                    "see what `inspect` makes of the file, and mend or cut the bad rows if they "
                    "are bad");
}

bool PriceReader::FooterLine(std::string_view line) {
  std::vector<Field> fields;
  split_(line, fields, static_cast<std::size_t>(std::max({timeColumn_, timeOfDayColumn_, 0})) + 1);
  if (fields.empty()) {
    return false;
  }
  // A line of fewer fields than the time's column: its first field.
  const auto at = static_cast<std::size_t>(std::max(timeColumn_, 0));
  const Field& time = at < fields.size() ? fields[at] : fields.front();
  // A total line of a file with a code before the time names it there,
  // the time left empty.
  if (!StartsWithLetter(time.text) &&
      (!time.text.empty() || !StartsWithLetter(fields.front().text))) {
    return false;
  }
  double seconds = 0;
  if (timeOfDayColumn_ < 0) {
    return times_.Parse(time.text, seconds) != TimeParser::Error::None;
  }
  const auto ofDay = static_cast<std::size_t>(timeOfDayColumn_);
  bool inTimeOfDay = false;
  return ofDay >= fields.size() || times_.ParseJoined(time.text, fields[ofDay].text, seconds,
                                                      inTimeOfDay) != TimeParser::Error::None;
}

bool PriceReader::EndsInFooter() {
  if (footerFound_ || !FooterLine(line_)) {
    return false;
  }
  // The row that failed, then what follows it to the end: the bytes a
  // footer may take at most, read ahead (the row's text moves with them).
  const std::string failed(line_);
  const std::string_view rest = lines_.Peek(kFooterBytes + 1);
  if (rest.size() > kFooterBytes) {
    return false;
  }
  std::size_t texts = 1;
  for (std::size_t from = 0; from < rest.size();) {
    std::size_t to = rest.find('\n', from);
    to = to == std::string_view::npos ? rest.size() : to;
    std::string_view line = rest.substr(from, to - from);
    from = to + 1;
    if (!line.empty() && line.back() == '\r') {
      line.remove_suffix(1);
    }
    if (line.find_first_not_of(" \t") == std::string_view::npos) {
      continue;  // blank
    }
    if (texts == kMostFooterLines || !FooterLine(line)) {
      return false;
    }
    ++texts;
  }
  // Taken line by line, so that the lines are counted.
  constexpr const char* kWhy = "not a row, skipped";
  std::vector<SkippedLine> footer{SkippedLine{lines_.LineNumber(), failed, kWhy}};
  std::string_view line;
  while (lines_.Next(line)) {
    if (line.find_first_not_of(" \t") != std::string_view::npos) {
      footer.push_back(SkippedLine{lines_.LineNumber(), std::string(line), kWhy});
    }
  }
  footer_ = std::move(footer);
  footerFound_ = true;
  return true;
}

template <typename Row>
bool PriceReader::Salvage(void (PriceReader::*read)(Row&), Row& row) {
  // A row left out leaves no trace: the next one is compared with the last
  // row kept.
  const double lastTime = lastTime_;
  const bool haveLast = haveLast_;
  const bool firstKnown = first_.known;
  try {
    (this->*read)(row);
    return true;
  } catch (const InputError& error) {
    lastTime_ = lastTime;
    haveLast_ = haveLast;
    if (!firstKnown) {
      first_ = FirstTime{};  // the first row is the first one kept
    }
    // A footer ends the rows: the lines are taken, none is left out.
    if (!EndsInFooter()) {
      skipped_.Add(error);
    }
    return false;
  }
}

bool PriceReader::NextTick(Quote& quote) {
  if (refusal_) {
    return false;
  }
  while (NextLine()) {
    if (plainRows_) [[likely]] {
      ReadTick<false>(quote);
      return true;
    }
    if (SlowRow(quote)) {
      return true;
    }
  }
  if (skipBadRows_) {
    CheckShareSkipped();
  }
  return false;
}

bool PriceReader::NextBar(Bar& bar) {
  if (refusal_) {
    return false;
  }
  while (NextLine()) {
    if (plainRows_) [[likely]] {
      ReadBar<false>(bar);
      return true;
    }
    if (SlowRow(bar)) {
      return true;
    }
  }
  if (skipBadRows_) {
    CheckShareSkipped();
  }
  return false;
}

template <typename Row>
bool PriceReader::SlowRow(Row& row) {
  constexpr bool kTick = std::is_same_v<Row, Quote>;
  using Read = void (PriceReader::*)(Row&);
  Read read = nullptr;
  if constexpr (kTick) {
    read = decimalComma_ ? &PriceReader::ReadTick<true> : &PriceReader::ReadTick<false>;
  } else {
    read = decimalComma_ ? &PriceReader::ReadBar<true> : &PriceReader::ReadBar<false>;
  }
  if (!skipBadRows_) {
    (this->*read)(row);
    return true;
  }
  if (Salvage(read, row)) {
    ++kept_;
    return true;
  }
  return false;
}

template <bool kDecimalComma>
inline void PriceReader::ReadTick(Quote& quote) {
  SplitRow();
  quote.time = Time();
  quote.bid = Number<kDecimalComma>(columns_[0], bidName_);
  // A trades file has one price: the caller makes the ask from the spread.
  quote.ask = columns_[1] >= 0 ? Number<kDecimalComma>(columns_[1], "ask") : std::nan("");
  if (!(quote.bid > 0)) {
    lines_.Fail(fields_[static_cast<std::size_t>(columns_[0])].offset + 1,
                std::string("the ") + bidName_ + " must be above zero");
  }
  if (quote.bid > quote.ask) {
    lines_.Fail(fields_[static_cast<std::size_t>(columns_[0])].offset + 1,
                "the bid " + QuoteInput(fields_[static_cast<std::size_t>(columns_[0])].text) +
                    " is above the ask " +
                    QuoteInput(fields_[static_cast<std::size_t>(columns_[1])].text) +
                    BadRowAdvice(layout_->askBelowBid));
  }
}

template <bool kDecimalComma>
inline void PriceReader::ReadBar(Bar& bar) {
  SplitRow();
  bar.time = Time();
  bar.open = Number<kDecimalComma>(columns_[0], "open");
  bar.high = Number<kDecimalComma>(columns_[1], "high");
  bar.low = Number<kDecimalComma>(columns_[2], "low");
  bar.close = Number<kDecimalComma>(columns_[3], "close");
  bar.spread = spreadColumn_ >= 0 ? Number<kDecimalComma>(spreadColumn_, "spread") : std::nan("");
  const auto column = [this](int index) {
    return fields_[static_cast<std::size_t>(index)].offset + 1;
  };
  if (!(bar.low > 0)) {
    lines_.Fail(column(columns_[2]), "the low must be above zero");
  }
  if (bar.high < bar.open || bar.high < bar.close || bar.high < bar.low) {
    lines_.Fail(column(columns_[1]), "the high is below the open, the low or the close of its bar" +
                                         BadRowAdvice(layout_->outsideBar));
  }
  if (bar.low > bar.open || bar.low > bar.close) {
    lines_.Fail(column(columns_[2]), "the low is above the open or the close of its bar" +
                                         BadRowAdvice(layout_->outsideBar));
  }
  if (spreadColumn_ >= 0 && bar.spread < 0) {
    lines_.Fail(column(spreadColumn_), "the spread must not be negative");
  }
  if (!askBars_) {
    bar.askOpen = bar.askHigh = bar.askLow = bar.askClose = std::nan("");
    return;
  }
  bar.askOpen = Number<kDecimalComma>(askColumns_[0], "ask open");
  bar.askHigh = Number<kDecimalComma>(askColumns_[1], "ask high");
  bar.askLow = Number<kDecimalComma>(askColumns_[2], "ask low");
  bar.askClose = Number<kDecimalComma>(askColumns_[3], "ask close");
  if (bar.askHigh < bar.askOpen || bar.askHigh < bar.askClose || bar.askHigh < bar.askLow) {
    lines_.Fail(column(askColumns_[1]),
                "the ask high is below the open, the low or the close of its ask bar");
  }
  if (bar.askLow > bar.askOpen || bar.askLow > bar.askClose) {
    lines_.Fail(column(askColumns_[2]),
                "the ask low is above the open or the close of its ask bar");
  }
  // The ask is never below the bid, so neither is any of its bar's prices.
  const double bids[4] = {bar.open, bar.high, bar.low, bar.close};
  const double asks[4] = {bar.askOpen, bar.askHigh, bar.askLow, bar.askClose};
  constexpr const char* kParts[4] = {"open", "high", "low", "close"};
  for (int i = 0; i < 4; ++i) {
    if (bids[i] > asks[i]) {
      lines_.Fail(column(columns_[i]),
                  std::string("the bid ") + kParts[i] + " " +
                      QuoteInput(fields_[static_cast<std::size_t>(columns_[i])].text) +
                      " is above the ask " + kParts[i] + " " +
                      QuoteInput(fields_[static_cast<std::size_t>(askColumns_[i])].text));
    }
  }
}

bool PriceReader::NextStampedTick(Stamped<Quote>& row) {
  if (!NextTick(row)) {
    return false;
  }
  // The time field is still the row's: the nanoseconds of Unix seconds
  // are read from its text.
  row.nanoseconds = times_.Nanoseconds(fields_[static_cast<std::size_t>(timeColumn_)].text);
  return true;
}

bool PriceReader::NextStampedBar(Stamped<Bar>& row) {
  if (!NextBar(row)) {
    return false;
  }
  row.nanoseconds = times_.Nanoseconds(fields_[static_cast<std::size_t>(timeColumn_)].text);
  return true;
}

}  // namespace tarnvex::replay
