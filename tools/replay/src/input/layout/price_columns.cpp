// The kind of prices the columns hold (ticks, bars, trades), the column of
// each price the replay reads, and how many fields a row must have.
#include <tarnvex/replay/errors.h>

#include <algorithm>
#include <iterator>

#include "input/layout/known_names.h"
#include "input/layout/layout_steps.h"
#include "util/text.h"
#include "util/utf8.h"

namespace tarnvex::replay {
namespace {

// The roles FindRoles looks for. A role not listed, such as Time, stays at -1 in its result.
constexpr ColumnRole kPriceRoles[] = {
    ColumnRole::Bid,     ColumnRole::Ask,    ColumnRole::Price,    ColumnRole::Open,
    ColumnRole::High,    ColumnRole::Low,    ColumnRole::Close,    ColumnRole::AskOpen,
    ColumnRole::AskHigh, ColumnRole::AskLow, ColumnRole::AskClose, ColumnRole::Spread,
};

// The arrays are indexed by the value of the role, so Spread must stay the highest of those used
// as an index; a price role placed after it would be written past the end.
constexpr int kRoles = static_cast<int>(ColumnRole::Spread) + 1;

// Every price role: a column of its first name, else one of another.
void FindRoles(const LayoutSample& sample, const PriceLayout& layout, int (&found)[kRoles]) {
  std::fill(std::begin(found), std::end(found), -1);
  const std::vector<ColumnRole>& roles = sample.named;
  for (const ColumnRole role : kPriceRoles) {
    int chosen = -1;
    int other = -1;
    for (std::size_t i = 0; i < roles.size(); ++i) {
      if (roles[i] != role) {
        continue;
      }
      if (layout.namesGiven && chosen >= 0) {
        throw UsageError(UsageError::Mark("columns") + " names " + RoleName(role) + " twice");
      }
      if (sample.firstNames[i]) {
        chosen = chosen < 0 ? static_cast<int>(i) : chosen;
      } else if (other >= 0) {
        if (layout.namesGiven) {
          throw UsageError(UsageError::Mark("columns") + " names " + RoleName(role) + " twice");
        }
        throw InputError(sample.name, sample.HeaderLine(), sample.HeaderColumn(static_cast<int>(i)),
                         "the header has two " + std::string(RoleName(role)) + " columns, " +
                             QuoteInput(layout.names[static_cast<std::size_t>(other)]) + " and " +
                             QuoteInput(layout.names[i]) + "; keep one");
      } else {
        other = static_cast<int>(i);
      }
    }
    found[static_cast<int>(role)] = chosen >= 0 ? chosen : other;
  }
}

// Whether text is well-formed UTF-8.
bool IsUtf8(std::string_view text) {
  // NextCodePoint moves i on. A replacement character really written in the text takes three
  // bytes, so one that moved i by a single byte stands for a malformed byte.
  for (std::size_t i = 0; i < text.size();) {
    const std::size_t at = i;
    if (NextCodePoint(text, i) == kReplacementCharacter && i - at == 1) {
      return false;
    }
  }
  return true;
}

// A header whose names are none the tool reads: the names it saw, and the
// --columns that would name them by position.
// A line below the top one that names a time and prices, as a header
// below a title or a report block would; 0 when none does.
std::size_t LaterHeader(const LayoutSample& sample, const PriceLayout& layout) {
  constexpr std::size_t kReportLines = 40;
  std::vector<Field> fields;
  for (std::size_t i = sample.top + 1; i < sample.lines.size() && i <= sample.top + kReportLines;
       ++i) {
    SplitLine(layout, sample.lines[i].text, fields);
    bool time = false;
    bool bid = false;
    bool ask = false;
    bool close = false;
    bool price = false;
    for (const Field& field : fields) {
      bool first = false;
      const ColumnRole role = HeaderRole(field.text, first);
      time = time || role == ColumnRole::Time;
      bid = bid || role == ColumnRole::Bid;
      ask = ask || role == ColumnRole::Ask;
      close = close || role == ColumnRole::Close;
      price = price || role == ColumnRole::Price;
    }
    if (time && ((bid && ask) || close || price)) {
      return sample.lines[i].number;
    }
  }
  return 0;
}

[[noreturn]] void UnknownLayout(const LayoutSample& sample, const PriceLayout& layout) {
  // The columns the values give, where they leave no doubt; else the ones
  // the first row suggests.
  std::vector<std::string> guessed;
  std::string suggestion;
  if (!sample.row.empty() && GuessNames(sample, layout, guessed)) {
    for (const std::string& name : guessed) {
      suggestion += (suggestion.empty() ? "" : ",") + name;
    }
  } else {
    suggestion = Suggestion(sample.row.empty() ? sample.headerFields : sample.row);
  }
  if (const std::size_t header = LaterHeader(sample, layout); header > 0) {
    throw InputError(sample.name, sample.HeaderLine(), 1,
                     "line " + std::to_string(sample.HeaderLine()) +
                         " names no columns the tool knows, and line " + std::to_string(header) +
                         " looks like the header of the table below title or report lines: "
                         "pass " +
                         MarkOption("skip-rows", std::to_string(header - 1)) + " to start there");
  }
  const std::string_view header =
      sample.top < sample.lines.size() ? sample.lines[sample.top].text : std::string_view();
  if (!IsUtf8(header) && layout.codePage.empty()) {
    throw InputError(sample.name, sample.HeaderLine(), 1,
                     "the header is not UTF-8 text (a legacy code page, such as GBK or "
                     "Windows-1251?), so its names cannot be read: save the file as UTF-8, or "
                     "name the columns by position with " +
                         MarkOption("columns") + ", such as " + MarkOption("columns", suggestion) +
                         " (the names: " + kColumnNames + ")");
  }
  // The names as read: a header in a legacy code page, decoded.
  std::string list;
  for (std::size_t i = 0; i < sample.headerFields.size(); ++i) {
    const std::string_view text = layout.codePage.empty() || i >= layout.names.size()
                                      ? sample.headerFields[i].text
                                      : std::string_view(layout.names[i]);
    list += (list.empty() ? "" : ", ") +
            (text.empty() ? std::string("(empty)") : QuoteName(text.substr(0, kQuotedLength)));
  }
  if (!layout.codePage.empty()) {
    list += "; the header read as " + layout.codePage + ", not UTF-8";
  }
  // A line of one field names no columns to suggest.
  const std::string byPosition = sample.headerFields.size() < 2
                                     ? ""
                                     : "; or name the columns by position with " +
                                           MarkOption("columns") + ", such as " +
                                           MarkOption("columns", suggestion);
  throw InputError(sample.name, sample.HeaderLine(), 1,
                   "unknown column layout (" + list +
                       "): a tick file names the columns time, bid and ask; a bar file time, "
                       "open, high, low and close (and optionally spread); any case, in any "
                       "order; the time column may also be called timestamp or date" +
                       byPosition);
}

// A futures exchange's daily file: Last (or Close) holds a price only on
// the days it traded, Settle on every day. Where the close is empty on
// most of the first rows, Settle is the close.
void SettleForEmptyCloses(const LayoutSample& sample, const PriceLayout& layout, int& close) {
  if (close < 0 || layout.namesGiven) {
    return;
  }
  int settle = -1;
  for (std::size_t i = 0; i < layout.names.size(); ++i) {
    if (Plain(layout.names[i]) == "settle") {
      settle = static_cast<int>(i);
    }
  }
  if (settle < 0) {
    return;
  }
  std::vector<Field> fields;
  std::size_t rows = 0;
  std::size_t empty = 0;
  for (std::size_t i = sample.firstData; i < sample.lines.size() && rows < kSampleRows; ++i) {
    if (sample.lines[i].text.empty()) {
      continue;
    }
    SplitLine(layout, sample.lines[i].text, fields);
    ++rows;
    const auto at = static_cast<std::size_t>(close);
    empty += at >= fields.size() || fields[at].text.empty() ? std::size_t{1} : std::size_t{0};
  }
  if (rows > 0 && empty * 2 > rows) {
    close = settle;
  }
}

}  // namespace

void ChoosePriceColumns(LayoutSample& sample, PriceLayout& layout) {
  int found[kRoles];
  FindRoles(sample, layout, found);
  // A price beside an open, a high and a low, and no close, is the close
  // (the daily files of financial sites name it so).
  if (found[static_cast<int>(ColumnRole::Close)] < 0 &&
      found[static_cast<int>(ColumnRole::Price)] >= 0 &&
      found[static_cast<int>(ColumnRole::Open)] >= 0 &&
      found[static_cast<int>(ColumnRole::High)] >= 0 &&
      found[static_cast<int>(ColumnRole::Low)] >= 0) {
    found[static_cast<int>(ColumnRole::Close)] = found[static_cast<int>(ColumnRole::Price)];
    found[static_cast<int>(ColumnRole::Price)] = -1;
  }
  SettleForEmptyCloses(sample, layout, found[static_cast<int>(ColumnRole::Close)]);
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
        UsageError::Mark("columns") +
        " names no prices to replay: ticks need time, bid and ask; bars time, open, high, low "
        "and close; trades time and price");
  } else {
    UnknownLayout(sample, layout);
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
}

}  // namespace tarnvex::replay
