#include "input/layout/price_layout.h"

#include <fast_float/fast_float.h>
#include <tarnvex/replay/errors.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <set>
#include <stdexcept>

#include "input/fields.h"
#include "input/times/time_parser.h"
#include "util/text.h"
#include "util/time_format.h"

namespace tarnvex::replay {
namespace {

// Rows of the sample looked at for the times, their order and the decimals.
constexpr std::size_t kSampleRows = 200;
// The padding zeros of a file that writes one decimal more than its prices
// have show only over enough different prices.
constexpr std::size_t kPaddingEvidence = 5;

struct SampleLine {
  std::string_view text;
  std::size_t number;
};

std::vector<SampleLine> SplitLines(std::string_view sample, bool whole) {
  std::vector<SampleLine> lines;
  std::size_t position = 0;
  while (position < sample.size()) {
    const std::size_t newline = sample.find('\n', position);
    if (newline == std::string_view::npos && !whole) {
      break;  // a line the sample holds only part of
    }
    const std::size_t end = newline == std::string_view::npos ? sample.size() : newline;
    std::string_view line = sample.substr(position, end - position);
    if (!line.empty() && line.back() == '\r') {
      line.remove_suffix(1);
    }
    lines.push_back(SampleLine{line, lines.size() + 1});
    position = end + 1;
  }
  if (lines.empty() && !sample.empty()) {
    lines.push_back(SampleLine{sample, 1});  // a first line longer than the sample
  }
  return lines;
}

// Lower case, letters and digits only: "Bid(Open)" and "bid_open" are
// "bidopen", "Gmt time" is "gmttime".
std::string Plain(std::string_view text) {
  std::string plain;
  for (char c : text) {
    if (c >= 'A' && c <= 'Z') {
      plain += static_cast<char>(c - 'A' + 'a');
    } else if ((c >= 'a' && c <= 'z') || (c >= '0' && c <= '9')) {
      plain += c;
    }
  }
  return plain;
}

struct KnownName {
  const char* name;
  ColumnRole role;
};

// The names a header has always been read by, compared in any case.
constexpr KnownName kFirstNames[] = {
    {"time", ColumnRole::Time},     {"timestamp", ColumnRole::Time}, {"date", ColumnRole::Time},
    {"bid", ColumnRole::Bid},       {"ask", ColumnRole::Ask},        {"open", ColumnRole::Open},
    {"high", ColumnRole::High},     {"low", ColumnRole::Low},        {"close", ColumnRole::Close},
    {"spread", ColumnRole::Spread},
};

// Other names files give the same columns, compared as Plain text. They
// are taken only where no column has one of the first names.
constexpr KnownName kOtherNames[] = {
    {"datetime", ColumnRole::Time},     {"gmttime", ColumnRole::Time},
    {"utctime", ColumnRole::Time},      {"timeutc", ColumnRole::Time},
    {"timegmt", ColumnRole::Time},      {"bidprice", ColumnRole::Bid},
    {"bestbid", ColumnRole::Bid},       {"askprice", ColumnRole::Ask},
    {"bestask", ColumnRole::Ask},       {"offer", ColumnRole::Ask},
    {"offerprice", ColumnRole::Ask},    {"price", ColumnRole::Price},
    {"last", ColumnRole::Price},        {"lastprice", ColumnRole::Price},
    {"tradeprice", ColumnRole::Price},  {"bidopen", ColumnRole::Open},
    {"openbid", ColumnRole::Open},      {"bidhigh", ColumnRole::High},
    {"highbid", ColumnRole::High},      {"bidlow", ColumnRole::Low},
    {"lowbid", ColumnRole::Low},        {"bidclose", ColumnRole::Close},
    {"closebid", ColumnRole::Close},    {"askopen", ColumnRole::AskOpen},
    {"openask", ColumnRole::AskOpen},   {"askhigh", ColumnRole::AskHigh},
    {"highask", ColumnRole::AskHigh},   {"asklow", ColumnRole::AskLow},
    {"lowask", ColumnRole::AskLow},     {"askclose", ColumnRole::AskClose},
    {"closeask", ColumnRole::AskClose},
};

// Columns the tool knows and leaves aside.
constexpr const char* kIgnoredNames[] = {
    "volume",    "vol",       "tickvolume",  "tickvol",      "realvolume", "bidvolume",
    "askvolume", "volumebid", "volumeask",   "openinterest", "oi",         "count",
    "trades",    "amount",    "quotevolume", "basevolume",
};

constexpr ColumnRole kPriceRoles[] = {
    ColumnRole::Bid,     ColumnRole::Ask,    ColumnRole::Price,    ColumnRole::Open,
    ColumnRole::High,    ColumnRole::Low,    ColumnRole::Close,    ColumnRole::AskOpen,
    ColumnRole::AskHigh, ColumnRole::AskLow, ColumnRole::AskClose, ColumnRole::Spread,
};

const char* kColumnNames =
    "time, date, bid, ask, price, open, high, low, close, spread, ask_open, ask_high, ask_low, "
    "ask_close, volume; - skips a column";

// A field that reads as a price or a time rather than as a column name.
bool LooksLikeData(std::string_view text, const std::string& timeFormat) {
  if (text.empty()) {
    return true;
  }
  const auto digit = [](char c) { return c >= '0' && c <= '9'; };
  if (digit(text[0]) || ((text[0] == '-' || text[0] == '+' || text[0] == '.') && text.size() > 1 &&
                         (digit(text[1]) || text[1] == '.'))) {
    return true;
  }
  if (timeFormat.empty()) {
    return false;
  }
  TimeLayout layout;
  layout.kind = TimeKind::Custom;
  layout.format = timeFormat;
  LayoutTimes times(layout);
  double seconds = 0;
  return times.Parse(text, seconds) == TimeError::None;
}

// The separator: the one of , ; tab | that splits line 1 into the same
// number of fields as every other line of the sample. A comma inside the
// fields of another separator is a decimal comma, so that one wins.
char ChooseSeparator(const std::vector<SampleLine>& lines) {
  constexpr char kCandidates[] = {',', ';', '\t', '|'};
  std::vector<Field> fields;
  char chosen = 0;
  bool chosenConsistent = false;
  for (const char separator : kCandidates) {
    SplitFields(lines.front().text, fields, std::numeric_limits<std::size_t>::max(), separator);
    const std::size_t count = fields.size();
    if (count < 2) {
      continue;
    }
    bool consistent = true;
    for (std::size_t i = 1; i < lines.size() && i <= kSampleRows && consistent; ++i) {
      if (lines[i].text.empty()) {
        continue;
      }
      SplitFields(lines[i].text, fields, std::numeric_limits<std::size_t>::max(), separator);
      consistent = fields.size() == count;
    }
    if (chosen == 0 || (consistent && !chosenConsistent) ||
        (consistent && chosenConsistent && chosen == ',')) {
      chosen = separator;
      chosenConsistent = consistent;
    }
  }
  return chosen == 0 ? ',' : chosen;
}

// A --columns name, or a usage error that lists the known ones.
ColumnRole GivenRole(const std::string& name) {
  if (name == "-") {
    return ColumnRole::Ignored;
  }
  const std::string plain = Plain(name);
  for (const KnownName& known : kFirstNames) {
    if (plain == known.name) {
      return known.role;
    }
  }
  for (const KnownName& known : kOtherNames) {
    if (plain == known.name) {
      return known.role;
    }
  }
  for (const char* ignored : kIgnoredNames) {
    if (plain == ignored) {
      return ColumnRole::Ignored;
    }
  }
  throw UsageError("--columns: " + QuoteInput(name) +
                   " is not a column the tool knows; the "
                   "names are " +
                   kColumnNames);
}

// A header's name: its role, and whether it is one of the first names.
ColumnRole HeaderRole(std::string_view text, bool& first) {
  const std::string lower = LowerAscii(text);
  for (const KnownName& known : kFirstNames) {
    if (lower == known.name) {
      first = true;
      return known.role;
    }
  }
  first = false;
  const std::string plain = Plain(text);
  for (const KnownName& known : kOtherNames) {
    if (plain == known.name) {
      return known.role;
    }
  }
  return ColumnRole::Ignored;
}

std::string Suggestion(const std::vector<Field>& fields) {
  std::string names = "time";
  std::size_t start = 1;
  if (fields.size() >= 2 && IsDateAlone(fields[0].text) && IsTimeOfDay(fields[1].text)) {
    names = "date,time";
    start = 2;
  }
  const std::size_t rest = fields.size() > start ? fields.size() - start : 0;
  double a = 0;
  double b = 0;
  if (rest == 2) {
    fast_float::from_chars(fields[start].text.data(),
                           fields[start].text.data() + fields[start].text.size(), a);
    fast_float::from_chars(fields[start + 1].text.data(),
                           fields[start + 1].text.data() + fields[start + 1].text.size(), b);
  }
  switch (rest) {
    case 0:
      return names;
    case 1:
      return names + ",price";
    case 2:
      // Two prices a little apart are a bid and an ask; else a price and a volume.
      return names + (a > 0 && b >= a && b <= a * 1.01 ? ",bid,ask" : ",price,volume");
    case 3:
      return names + ",bid,ask,volume";
    case 4:
      return names + ",open,high,low,close";
    default: {
      names += ",open,high,low,close,volume";
      for (std::size_t i = 5; i < rest; ++i) {
        names += ",-";
      }
      return names;
    }
  }
}

// Digits after the decimal point, as written and without trailing zeros.
void Decimals(std::string_view text, int& written, int& significant) {
  written = 0;
  significant = 0;
  const std::size_t point = text.find('.');
  if (point == std::string_view::npos) {
    return;
  }
  int trailing = 0;
  for (std::size_t i = point + 1; i < text.size() && text[i] >= '0' && text[i] <= '9'; ++i) {
    ++written;
    trailing = text[i] == '0' ? trailing + 1 : 0;
  }
  significant = written - trailing;
}

std::shared_ptr<const LocalClock> ClockOf(const LayoutOptions& options) {
  if (!options.timezone.empty() && !options.utcOffset.empty()) {
    throw UsageError("give --timezone or --utc-offset, not both");
  }
  if (!options.timezone.empty()) {
    return LocalClock::Zone(options.timezone);
  }
  if (!options.utcOffset.empty()) {
    return LocalClock::Offset(options.utcOffset);
  }
  return nullptr;
}

}  // namespace

const char* RoleName(ColumnRole role) {
  switch (role) {
    case ColumnRole::Ignored:
      return "-";
    case ColumnRole::Time:
      return "time";
    case ColumnRole::TimeOfDay:
      return "time of day";
    case ColumnRole::Bid:
      return "bid";
    case ColumnRole::Ask:
      return "ask";
    case ColumnRole::Price:
      return "price";
    case ColumnRole::Open:
      return "open";
    case ColumnRole::High:
      return "high";
    case ColumnRole::Low:
      return "low";
    case ColumnRole::Close:
      return "close";
    case ColumnRole::AskOpen:
      return "ask open";
    case ColumnRole::AskHigh:
      return "ask high";
    case ColumnRole::AskLow:
      return "ask low";
    case ColumnRole::AskClose:
      return "ask close";
    case ColumnRole::Spread:
      return "spread";
  }
  return "-";
}

void DetectLayout(const std::string& name, std::string_view sample, bool whole,
                  const LayoutOptions& options, bool allowNewestFirst, PriceLayout& layout) {
  layout = PriceLayout{};
  if (!options.timeUnit.empty() && options.timeUnit != "s" && options.timeUnit != "ms" &&
      options.timeUnit != "us" && options.timeUnit != "ns") {
    throw UsageError("--time-unit " + QuoteInput(options.timeUnit) + " is none of s, ms, us, ns");
  }
  if (!options.timeUnit.empty() && !options.timeFormat.empty()) {
    throw UsageError("give --time-unit or --time-format, not both");
  }
  const std::shared_ptr<const LocalClock> clock = ClockOf(options);
  std::vector<ColumnRole> given;
  for (const std::string& column : options.columns) {
    given.push_back(GivenRole(column));
  }
  // Files that are not lines of UTF-8 text, named as what they are.
  const std::string_view line1 = sample.substr(0, sample.find('\n'));
  if (sample.starts_with("\xFF\xFE") || sample.starts_with("\xFE\xFF") ||
      line1.find('\0') != std::string_view::npos) {
    throw InputError(name, 1, 1,
                     "the file is UTF-16 text (or holds NUL bytes): save it as UTF-8 CSV");
  }
  if (const auto cr = line1.find('\r'); cr != std::string_view::npos && cr + 1 < line1.size()) {
    throw InputError(name, 1, cr + 1,
                     "the lines end in a lone CR (carriage return), as in old Mac files: convert "
                     "the line ends to LF or CR LF");
  }
  const std::vector<SampleLine> lines = SplitLines(sample, whole);
  if (lines.empty() && options.columns.empty()) {
    throw InputError(name, 1, 1,
                     "the file is empty: expected a header row naming time, bid and ask, or "
                     "time, open, high, low and close");
  }
  // The separator and line 1.
  std::vector<Field> fields;
  std::vector<Field> headerFields;
  if (!lines.empty()) {
    layout.separator = ChooseSeparator(lines);
    SplitFields(lines.front().text, headerFields, std::numeric_limits<std::size_t>::max(),
                layout.separator);
    // A line of nothing but blanks and separators is no row of prices.
    layout.header = true;
    for (const Field& field : headerFields) {
      if (!LooksLikeData(field.text, options.timeFormat)) {
        layout.header = true;
        break;
      }
      if (!field.text.empty()) {
        layout.header = false;
      }
    }
  }
  // The first row of prices.
  std::size_t firstData = layout.header ? 1 : 0;
  while (firstData < lines.size() && lines[firstData].text.empty()) {
    ++firstData;
  }
  std::vector<Field> row;
  if (firstData < lines.size()) {
    SplitFields(lines[firstData].text, row, std::numeric_limits<std::size_t>::max(),
                layout.separator);
    layout.firstRowLine = lines[firstData].number;
    for (const Field& field : row) {
      layout.firstRow.emplace_back(field.text);
    }
  }
  // The names of the columns and what they are taken as.
  std::vector<bool> firstNames;
  std::vector<ColumnRole> roles;
  if (!options.columns.empty()) {
    layout.namesGiven = true;
    layout.names = options.columns;
    roles = given;
    firstNames.assign(roles.size(), true);
  } else if (layout.header) {
    std::vector<std::string> seen;
    for (const Field& field : headerFields) {
      std::string lower = LowerAscii(field.text);
      if (!lower.empty() && std::find(seen.begin(), seen.end(), lower) != seen.end()) {
        throw InputError(name, 1, field.offset + 1,
                         "the header names the column " + QuoteInput(field.text) + " twice");
      }
      seen.push_back(std::move(lower));
      layout.names.emplace_back(field.text);
      bool first = false;
      roles.push_back(HeaderRole(field.text, first));
      firstNames.push_back(first);
    }
  } else {
    std::string shown = QuoteInput(lines.front().text);
    throw InputError(name, lines.front().number, 1,
                     "line 1 holds prices, not a header (" + shown +
                         "): name the columns by position with --columns, such as --columns " +
                         Suggestion(headerFields) + " (the names: " + kColumnNames + ")");
  }
  const auto column = [&](int index) {
    return index < static_cast<int>(headerFields.size())
               ? headerFields[static_cast<std::size_t>(index)].offset + 1
               : std::size_t{1};
  };
  // Time: one column, or a date and a time of day in two.
  // The first names of a time win over the others, as for every role.
  std::vector<int> timeColumns;
  for (const bool first : {true, false}) {
    if (!timeColumns.empty()) {
      break;
    }
    for (std::size_t i = 0; i < roles.size(); ++i) {
      if (roles[i] == ColumnRole::Time && firstNames[i] == first) {
        timeColumns.push_back(static_cast<int>(i));
      }
    }
  }
  if (timeColumns.size() >= 2) {
    const auto a = static_cast<std::size_t>(timeColumns[0]);
    const auto b = static_cast<std::size_t>(timeColumns[1]);
    if (timeColumns.size() == 2 && b < row.size()) {
      if (IsDateAlone(row[a].text) && IsTimeOfDay(row[b].text)) {
        layout.time = timeColumns[0];
        layout.timeOfDay = timeColumns[1];
      } else if (IsDateAlone(row[b].text) && IsTimeOfDay(row[a].text)) {
        layout.time = timeColumns[1];
        layout.timeOfDay = timeColumns[0];
      }
    }
    if (layout.time < 0) {
      if (layout.namesGiven) {
        throw UsageError(
            "--columns names two time columns, " + QuoteInput(layout.names[a]) + " and " +
            QuoteInput(layout.names[b]) +
            ", and the first row does not hold a date alone in one and a time of day in the "
            "other; skip one with -");
      }
      throw InputError(name, 1, column(timeColumns[1]),
                       "the header has two time columns, " + QuoteInput(headerFields[a].text) +
                           " and " + QuoteInput(headerFields[b].text) +
                           "; keep one of time, timestamp or date");
    }
  } else if (timeColumns.size() == 1) {
    layout.time = timeColumns[0];
  }
  // Every other role: a column of its first name, else one of another.
  int found[static_cast<int>(ColumnRole::Spread) + 1];
  std::fill(std::begin(found), std::end(found), -1);
  for (const ColumnRole role : kPriceRoles) {
    int chosen = -1;
    int other = -1;
    for (std::size_t i = 0; i < roles.size(); ++i) {
      if (roles[i] != role) {
        continue;
      }
      if (layout.namesGiven && chosen >= 0) {
        throw UsageError("--columns names " + std::string(RoleName(role)) + " twice");
      }
      if (firstNames[i]) {
        chosen = chosen < 0 ? static_cast<int>(i) : chosen;
      } else if (other >= 0) {
        if (layout.namesGiven) {
          throw UsageError("--columns names " + std::string(RoleName(role)) + " twice");
        }
        throw InputError(name, 1, column(static_cast<int>(i)),
                         "the header has two " + std::string(RoleName(role)) + " columns, " +
                             QuoteInput(layout.names[static_cast<std::size_t>(other)]) + " and " +
                             QuoteInput(layout.names[i]) + "; keep one");
      } else {
        other = static_cast<int>(i);
      }
    }
    found[static_cast<int>(role)] = chosen >= 0 ? chosen : other;
  }
  const auto at = [&found](ColumnRole role) { return found[static_cast<int>(role)]; };
  layout.roles.assign(layout.names.size(), ColumnRole::Ignored);
  const bool ticks = at(ColumnRole::Bid) >= 0 && at(ColumnRole::Ask) >= 0;
  const bool bars = at(ColumnRole::Open) >= 0 && at(ColumnRole::High) >= 0 &&
                    at(ColumnRole::Low) >= 0 && at(ColumnRole::Close) >= 0;
  std::vector<ColumnRole> used;
  if (layout.time >= 0 && ticks) {
    layout.kind = PriceKind::Ticks;
    used = {ColumnRole::Bid, ColumnRole::Ask};
  } else if (layout.time >= 0 && bars) {
    layout.kind = PriceKind::Bars;
    used = {ColumnRole::Open, ColumnRole::High, ColumnRole::Low, ColumnRole::Close};
    layout.askBars = at(ColumnRole::AskOpen) >= 0 && at(ColumnRole::AskHigh) >= 0 &&
                     at(ColumnRole::AskLow) >= 0 && at(ColumnRole::AskClose) >= 0;
    if (layout.askBars) {
      for (int i = 0; i < 4; ++i) {
        layout.askPrices[i] =
            at(static_cast<ColumnRole>(static_cast<int>(ColumnRole::AskOpen) + i));
        layout.roles[static_cast<std::size_t>(layout.askPrices[i])] =
            static_cast<ColumnRole>(static_cast<int>(ColumnRole::AskOpen) + i);
      }
    }
    layout.spread = at(ColumnRole::Spread);
    if (layout.spread >= 0) {
      layout.roles[static_cast<std::size_t>(layout.spread)] = ColumnRole::Spread;
    }
  } else if (layout.time >= 0 && at(ColumnRole::Price) >= 0) {
    layout.kind = PriceKind::Ticks;
    layout.askFromSpread = true;
    used = {ColumnRole::Price};
  } else if (layout.namesGiven) {
    throw UsageError(
        "--columns names no prices to replay: ticks need time, bid and ask; bars time, open, "
        "high, low and close; trades time and price");
  } else {
    std::string list;
    for (const Field& field : headerFields) {
      list += (list.empty() ? "" : ", ") + QuoteName(field.text.substr(0, kQuotedLength));
    }
    throw InputError(name, 1, 1,
                     "unknown column layout (" + list +
                         "): a tick file names the columns time, bid and ask; a bar file time, "
                         "open, high, low and close (and optionally spread); any case, in any "
                         "order; the time column may also be called timestamp or date");
  }
  for (std::size_t i = 0; i < used.size(); ++i) {
    layout.prices[i] = at(used[i]);
    layout.roles[static_cast<std::size_t>(layout.prices[i])] = used[i];
  }
  layout.roles[static_cast<std::size_t>(layout.time)] = ColumnRole::Time;
  int highest = std::max(layout.time, layout.timeOfDay);
  if (layout.timeOfDay >= 0) {
    layout.roles[static_cast<std::size_t>(layout.timeOfDay)] = ColumnRole::TimeOfDay;
  }
  for (const int index : layout.prices) {
    highest = std::max(highest, index);
  }
  for (const int index : layout.askPrices) {
    highest = std::max(highest, index);
  }
  highest = std::max(highest, layout.spread);
  layout.needed = static_cast<std::size_t>(highest) + 1;

  // The rows of the sample: their times, order and decimals.
  std::vector<TimeSample> samples;
  std::vector<std::pair<std::size_t, std::size_t>> offsets;  // of the time fields
  int written = 0;
  int significant = 0;
  std::set<std::string_view> distinct;
  for (std::size_t i = firstData; i < lines.size() && samples.size() < kSampleRows; ++i) {
    if (lines[i].text.empty()) {
      continue;
    }
    SplitFields(lines[i].text, fields, layout.needed, layout.separator);
    if (fields.size() < layout.needed) {
      continue;
    }
    const Field& time = fields[static_cast<std::size_t>(layout.time)];
    const Field* timeOfDay =
        layout.timeOfDay >= 0 ? &fields[static_cast<std::size_t>(layout.timeOfDay)] : nullptr;
    samples.push_back(
        TimeSample{time.text, timeOfDay != nullptr ? timeOfDay->text : "", lines[i].number});
    offsets.emplace_back(time.offset, timeOfDay != nullptr ? timeOfDay->offset : 0);
    for (std::size_t c = 0; c < fields.size(); ++c) {
      const ColumnRole role = layout.roles[c];
      if (role == ColumnRole::Ignored || role == ColumnRole::Time ||
          role == ColumnRole::TimeOfDay || role == ColumnRole::Spread) {
        continue;
      }
      int w = 0;
      int s = 0;
      Decimals(fields[c].text, w, s);
      written = std::max(written, w);
      significant = std::max(significant, s);
      if (distinct.size() < kPaddingEvidence) {
        distinct.insert(fields[c].text);
      }
    }
  }
  layout.sampled = samples.size();
  if (!samples.empty()) {
    layout.decimals =
        significant < written && distinct.size() >= kPaddingEvidence ? significant : written;
  }
  TimeOptions timeOptions{options.timeFormat, options.timeUnit, clock};
  if (samples.empty()) {
    if (!options.timeFormat.empty()) {
      layout.times.kind = TimeKind::Custom;
      layout.times.format = options.timeFormat;
    }
    layout.times.clock = clock;
    layout.times.joined = layout.timeOfDay >= 0;
    return;
  }
  TimeRefusal refusal;
  if (!DetectTimeLayout(samples, timeOptions, layout.times, refusal)) {
    const auto& [timeOffset, timeOfDayOffset] = offsets[refusal.sample];
    throw InputError(name, samples[refusal.sample].line,
                     (refusal.inTimeOfDay ? timeOfDayOffset : timeOffset) + refusal.offset + 1,
                     refusal.message);
  }
  // The order of the rows: newest first when the times of the first rows
  // never rise and fall at least twice (one row before its predecessor is
  // a row out of order, refused where it stands).
  TimeParser parser(layout.times);
  bool rises = false;
  std::size_t fall = 0;
  std::size_t falls = 0;
  double last = 0;
  double previous = 0;
  bool have = false;
  for (std::size_t i = 0; i < samples.size(); ++i) {
    double time = 0;
    bool inTimeOfDay = false;
    const TimeError error =
        layout.timeOfDay >= 0
            ? parser.ParseJoined(samples[i].time, samples[i].timeOfDay, time, inTimeOfDay)
            : parser.Parse(samples[i].time, time);
    // A row that fails is refused where it stands, before any order is.
    if (error != TimeError::None || time < kEarliestTime || time > kLatestTime) {
      break;
    }
    if (have && time > last) {
      rises = true;
    }
    if (have && time < last) {
      if (falls++ == 0) {
        fall = i;
        previous = last;
      }
    }
    last = time;
    have = true;
  }
  layout.newestFirst = falls >= 2 && !rises;
  if (layout.newestFirst && !allowNewestFirst) {
    const TimeSample& later = samples[fall];
    const std::string reverse = layout.header
                                    ? "(head -n 1 FILE; tail -n +2 FILE | tac) > oldest-first.csv"
                                    : "tac FILE > oldest-first.csv";
    double time = 0;
    bool inTimeOfDay = false;
    TimeParser again(layout.times);
    if (layout.timeOfDay >= 0) {
      again.ParseJoined(later.time, later.timeOfDay, time, inTimeOfDay);
    } else {
      again.Parse(later.time, time);
    }
    throw InputError(name, later.line, offsets[fall].first + 1,
                     "the rows run newest first (" + FormatTime(previous) + " on the row before, " +
                         FormatTime(time) +
                         " on this one): the tool replays prices oldest first and does not "
                         "reverse a file; reverse its rows, keeping any header on top: " +
                         reverse);
  }
}

}  // namespace tarnvex::replay
