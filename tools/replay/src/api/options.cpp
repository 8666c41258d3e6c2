// The option table and the builder that reads a request from it. Every
// message marks the options it names, so that each front spells them.
#include <tarnvex/replay/errors.h>
#include <tarnvex/replay/options.h>
#include <tarnvex/replay/replay.h>

#include <algorithm>
#include <charconv>
#include <cmath>
#include <limits>
#include <optional>
#include <utility>

#include "analysis/sweep_grid.h"
#include "util/numbers.h"
#include "util/text.h"

namespace tarnvex::replay {

struct RequestDraft {
  Request request;
  std::vector<std::string> given;
  std::string settingsFile;
  // The settings given by name, in the order given; the last one counts.
  std::vector<std::pair<const SettingInfo*, double>> settings;
  std::string ordersFile;
  std::optional<std::int32_t> open;
  bool ordersInMemory = false;
  std::string budget;
  std::string seed;
  std::string walkForward;
  bool anchored = false;

  [[nodiscard]] bool Given(std::string_view id) const {
    return std::find(given.begin(), given.end(), id) != given.end();
  }
};

namespace {

std::string M(std::string_view id, std::string_view value = {}) {
  return UsageError::Mark(id, value);
}

[[noreturn]] void Refuse(const char* id, const std::string& value, const std::string& text) {
  throw UsageError(id, value, text);
}

// The messages of the grid and the windows name their option as the
// command line writes it; marked here for every front.
[[noreturn]] void Remark(const UsageError& error, const char* id, const std::string& value) {
  std::string text = error.Spelled(MarkOption);
  const std::string written = std::string("--") + id;
  for (std::size_t at = text.find(written); at != std::string::npos;
       at = text.find(written, at + 1)) {
    text.replace(at, written.size(), M(id));
  }
  throw UsageError(id, value, text);
}

// A decimal number: digits with a point and an exponent if need be, or an
// infinity or NaN that the checks then refuse by name.
std::optional<double> Number(std::string_view text) {
  if (text.starts_with('+')) {
    text.remove_prefix(1);
  }
  double value = 0;
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
  if (text.empty() || error != std::errc() || end != text.data() + text.size()) {
    return std::nullopt;
  }
  return value;
}

// Decimal digits alone, 0 to 2^64 - 1.
std::optional<std::uint64_t> Whole(std::string_view text) {
  std::uint64_t value = 0;
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
  if (text.empty() || error != std::errc() || end != text.data() + text.size()) {
    return std::nullopt;
  }
  return value;
}

// A whole number as a message echoes it: the digits as given, anything
// else quoted.
std::string Echo(const std::string& text) {
  const bool digits = !text.empty() && text.size() <= 24 &&
                      std::all_of(text.begin() + (text.starts_with('-') ? 1 : 0), text.end(),
                                  [](char c) { return c >= '0' && c <= '9'; }) &&
                      text != "-";
  return digits ? text : QuoteInput(text);
}

double NumberOf(const char* id, const std::string& value) {
  const auto number = Number(value);
  if (!number) {
    Refuse(id, value, M(id, QuoteInput(value)) + ": not a decimal number");
  }
  return *number;
}

bool SwitchOf(const char* id, const std::string& value) {
  if (value == "true" || value == "1") {
    return true;
  }
  if (value == "false" || value == "0") {
    return false;
  }
  Refuse(id, value, M(id) + ": " + QuoteInput(value) + " is neither true nor false");
}

const std::string& TextOf(const char* id, const std::string& value) {
  if (value.empty()) {
    Refuse(id, value,
           M(id) + ": the value is empty (leave the option out for what it would default to)");
  }
  return value;
}

// "time,bid,ask" as its names, an empty one kept for the refusal to name.
std::vector<std::string> Names(const std::string& columns) {
  std::vector<std::string> names;
  std::size_t start = 0;
  for (;;) {
    const std::size_t comma = columns.find(',', start);
    names.push_back(columns.substr(start, comma - start));
    if (comma == std::string::npos) {
      return names;
    }
    start = comma + 1;
  }
}

void Points(const char* id, const std::string& value, double& into) {
  const double points = NumberOf(id, value);
  if (!(std::isfinite(points) && points >= 0)) {
    Refuse(id, value, M(id) + " takes a number of points of 0 or more (not " + Exact(points) + ")");
  }
  into = points;
}

void TakeColumns(RequestDraft& d, const std::string& v) {
  d.request.layout.columns = Names(TextOf("columns", v));
}
void TakeTimeFormat(RequestDraft& d, const std::string& v) {
  d.request.layout.timeFormat = TextOf("time-format", v);
}
void TakeTimeUnit(RequestDraft& d, const std::string& v) {
  d.request.layout.timeUnit = TextOf("time-unit", v);
}
void TakeTimezone(RequestDraft& d, const std::string& v) {
  d.request.layout.timezone = TextOf("timezone", v);
}
void TakeUtcOffset(RequestDraft& d, const std::string& v) {
  d.request.layout.utcOffset = TextOf("utc-offset", v);
}
void TakeSkipRows(RequestDraft& d, const std::string& v) {
  const auto rows = Whole(v);
  if (!rows || *rows > std::numeric_limits<std::size_t>::max()) {
    Refuse("skip-rows", v,
           M("skip-rows", Echo(v)) + ": the lines to leave out are a whole number, 0 or more");
  }
  d.request.layout.skipRows = static_cast<std::size_t>(*rows);
}
void TakeDecimalComma(RequestDraft& d, const std::string& v) {
  d.request.layout.decimalComma = SwitchOf("decimal-comma", v);
}
void TakeSkipBadRows(RequestDraft& d, const std::string& v) {
  d.request.layout.skipBadRows = SwitchOf("skip-bad-rows", v);
}

// Given again, each value adds its paths (a front may list several).
void TakePath(RequestDraft& d, const std::string& v) {
  std::vector<Path> paths;
  if (v == "all") {
    paths.assign(std::begin(kAllPaths), std::end(kAllPaths));
  } else if (const auto found = FindPath(v)) {
    paths = {*found};
  } else {
    Refuse("path", v,
           M("path") + ": " + QuoteInput(v) +
               " is none of ohlc, olhc, pessimistic, optimistic, close, all");
  }
  for (const Path path : paths) {
    if (std::find(d.request.paths.begin(), d.request.paths.end(), path) != d.request.paths.end()) {
      Refuse("path", v, M("path") + ": " + PathName(path) + " is given twice");
    }
    d.request.paths.push_back(path);
  }
}

void TakeSpread(RequestDraft& d, const std::string& v) {
  const double spread = NumberOf("spread", v);
  if (!(std::isfinite(spread) && spread >= 0)) {
    Refuse("spread", v,
           M("spread", Exact(spread)) + ": the spread is a finite number of points, 0 or more");
  }
  d.request.spread = spread;
}

void TakeSettings(RequestDraft& d, const std::string& v) { d.settingsFile = TextOf("settings", v); }

void TakeSweep(RequestDraft& d, const std::string& v) {
  SweepAxis axis;
  try {
    axis = ParseSweepAxis(v);
  } catch (const UsageError& error) {
    Remark(error, "sweep", v);
  }
  for (const SweepAxis& before : d.request.axes) {
    if (before.setting == axis.setting) {
      Refuse("sweep", v, M("sweep", QuoteInput(v)) + ": " + axis.setting->name + " is swept twice");
    }
  }
  d.request.axes.push_back(std::move(axis));
}

void TakeOrders(RequestDraft& d, const std::string& v) { d.ordersFile = TextOf("orders", v); }

void TakeOpen(RequestDraft& d, const std::string& v) {
  if (v != "buy" && v != "sell") {
    Refuse("open", v, M("open") + ": " + QuoteInput(v) + " is neither buy nor sell");
  }
  d.open = v == "buy" ? 0 : 1;
}

// "90m", "4h", "2d": a whole number of seconds, minutes, hours, days or
// weeks. (The walk-forward's windows are whole days of the calendar, and
// m is a month there; an order is held for minutes.)
void TakeMaxHold(RequestDraft& d, const std::string& v) {
  constexpr std::pair<char, double> kUnits[] = {
      {'s', 1}, {'m', 60}, {'h', 3600}, {'d', 86400}, {'w', 604800}};
  const auto* const unit = v.empty()
                               ? std::end(kUnits)
                               : std::find_if(std::begin(kUnits), std::end(kUnits),
                                              [&](const auto& u) { return u.first == v.back(); });
  const auto count = unit == std::end(kUnits) ? std::nullopt : Whole(v.substr(0, v.size() - 1));
  // Longer than the 32-bit clock spans is as good as never.
  if (!count || *count == 0 || static_cast<double>(*count) * unit->second > 4.0e9) {
    Refuse("max-hold", v,
           M("max-hold", QuoteInput(v)) +
               ": give a whole number above 0 and s, m, h, d or w (seconds, minutes, hours, "
               "days, weeks), e.g. 90m, 4h, 2d");
  }
  d.request.positions.maxHold = static_cast<double>(*count) * unit->second;
}

void TakeMaxOpen(RequestDraft& d, const std::string& v) {
  const auto orders = Whole(v);
  if (!orders || *orders == 0 || *orders > std::numeric_limits<std::size_t>::max()) {
    Refuse("max-open", v, M("max-open", Echo(v)) + ": the most orders open at once is 1 or more");
  }
  d.request.positions.maxOpen = static_cast<std::size_t>(*orders);
}

void TakeMinStopDistance(RequestDraft& d, const std::string& v) {
  double points = 0;
  Points("min-stop-distance", v, points);
  d.request.broker.minStopDistance = points;
}
void TakeSlippage(RequestDraft& d, const std::string& v) {
  Points("slippage", v, d.request.broker.slippage);
}
void TakeCommission(RequestDraft& d, const std::string& v) {
  Points("commission", v, d.request.broker.commission);
}

// A finite value above zero, or the refusal naming what it must be ("a
// number", "money").
double AboveZero(const char* id, const std::string& v, const std::string& what) {
  const double value = NumberOf(id, v);
  if (!(std::isfinite(value) && value > 0)) {
    Refuse(id, v, M(id) + " must be " + what + " above zero (not " + Exact(value) + ")");
  }
  return value;
}

void TakePointValue(RequestDraft& d, const std::string& v) {
  d.request.money.pointValue = AboveZero("point-value", v, "a number");
}

void TakeBalance(RequestDraft& d, const std::string& v) {
  d.request.money.balance = AboveZero("balance", v, "money");
}

void TakePeriodsPerYear(RequestDraft& d, const std::string& v) {
  d.request.money.periodsPerYear = AboveZero("periods-per-year", v, "a number");
}

// An empty currency is no currency.
void TakeCurrency(RequestDraft& d, const std::string& v) { d.request.money.currency = v; }

void TakeBreakdown(RequestDraft& d, const std::string& v) {
  const auto period = FindPeriod(v);
  if (!period) {
    Refuse("breakdown", v, M("breakdown") + ": " + QuoteInput(v) + " is none of day, week, month");
  }
  d.request.breakdown = period;
}

void TakeRankBy(RequestDraft& d, const std::string& v) {
  const auto by = FindRankBy(v);
  if (!by) {
    Refuse("rank-by", v, M("rank-by") + ": " + QuoteInput(v) + " is none of " + RankByNames());
  }
  d.request.ranking.by = *by;
}

void TakeMinOrders(RequestDraft& d, const std::string& v) {
  const auto orders = Whole(v);
  if (!orders || *orders > std::numeric_limits<std::size_t>::max()) {
    Refuse("min-orders", v, M("min-orders", Echo(v)) + ": the number of orders is 0 or more");
  }
  d.request.ranking.minOrders = static_cast<std::size_t>(*orders);
}

void TakeNeighbours(RequestDraft& d, const std::string& v) {
  d.request.ranking.neighbours = SwitchOf("neighbours", v);
}

void TakeSearch(RequestDraft& d, const std::string& v) {
  if (v != "grid" && v != "random") {
    Refuse("search", v, M("search") + ": " + QuoteInput(v) + " is none of grid, random");
  }
  d.request.search.random = v == "random";
}

// The budget and seed are read in Check, after the search they belong to.
void TakeBudget(RequestDraft& d, const std::string& v) { d.budget = TextOf("budget", v); }
void TakeSeed(RequestDraft& d, const std::string& v) { d.seed = TextOf("seed", v); }

void TakeShard(RequestDraft& d, const std::string& v) {
  const auto slash = v.find('/');
  const auto part = slash == std::string::npos ? std::nullopt : Whole(v.substr(0, slash));
  const auto parts = slash == std::string::npos ? std::nullopt : Whole(v.substr(slash + 1));
  if (!part || !parts || *part > std::numeric_limits<std::size_t>::max() ||
      *parts > std::numeric_limits<std::size_t>::max()) {
    Refuse("shard", v, M("shard", QuoteInput(v)) + ": expected K/N, part K of N parts, e.g. 2/4");
  }
  const Shard shard{static_cast<std::size_t>(*part), static_cast<std::size_t>(*parts)};
  CheckShard(shard);
  d.request.shard = shard;
}

void TakeWalkForward(RequestDraft& d, const std::string& v) {
  try {
    d.request.walkForward = ParseWalkForward(TextOf("walk-forward", v), false);
  } catch (const UsageError& error) {
    if (!error.option().empty()) {
      throw;
    }
    Remark(error, "walk-forward", v);
  }
  d.walkForward = v;
}

void TakeAnchored(RequestDraft& d, const std::string& v) { d.anchored = SwitchOf("anchored", v); }

void TakeJobs(RequestDraft& d, const std::string& v) {
  const auto jobs = Whole(v);
  if (!jobs || *jobs > kMostJobs) {
    Refuse("jobs", v,
           M("jobs", Echo(v)) + ": give 1 to " + std::to_string(kMostJobs) +
               " threads, or 0 for one per core");
  }
  d.request.jobs = static_cast<unsigned>(*jobs);
}

void TakeRecordEvents(RequestDraft& d, const std::string& v) {
  d.request.recordEvents = SwitchOf("record-events", v);
}

void TakeChartOrders(RequestDraft& d, const std::string& v) {
  const auto orders = Whole(v);
  if (!orders || *orders > std::numeric_limits<std::size_t>::max()) {
    Refuse("chart-orders", v, M("chart-orders", Echo(v)) + ": give a whole number of orders");
  }
  d.request.chartOrders = static_cast<std::size_t>(*orders);
}

// The options a price file alone can have.
constexpr const char* kFileLayout[] = {"columns", "time-format", "time-unit", "skip-rows",
                                       "decimal-comma"};

}  // namespace

const std::vector<OptionInfo>& AllOptions() {
  using K = OptionKind;
  static const std::vector<OptionInfo> options = {
      {"columns", K::Text, "layout",
       "the columns by position, for a file without a header (or to override it): one value, "
       "e.g. time,open,high,low,close,volume; - skips one",
       TakeColumns},
      {"time-format", K::Text, "layout",
       "the layout of the times in the date library's parse syntax, e.g. '%m/%d/%Y %H:%M:%S'; "
       "%z at the end reads an offset (+09:00 or +0900)",
       TakeTimeFormat},
      {"time-unit", K::Text, "layout",
       "Unix times in s, ms, us or ns (default: by the size of the numbers)", TakeTimeUnit},
      {"timezone", K::Text, "layout",
       "the times are local times of this zone of the tz database, e.g. America/New_York",
       TakeTimezone},
      {"utc-offset", K::Text, "layout",
       "the times are local times this far from UTC, +HH:MM or -HH:MM, e.g. -05:00", TakeUtcOffset},
      {"skip-rows", K::Whole, "layout",
       "leave out this many lines at the top of the file before its header (titles, notes)",
       TakeSkipRows},
      {"decimal-comma", K::Switch, "layout",
       "the prices are written with a decimal comma, 1.234,56 (found by itself when the "
       "separator is ; and every price has one comma)",
       TakeDecimalComma},
      {"skip-bad-rows", K::Switch, "layout",
       "leave out rows that fail instead of refusing the file; they are counted and reported",
       TakeSkipBadRows},
      {"path", K::Many, "prices",
       "bars: the prices inside a bar: ohlc (default), olhc, pessimistic, optimistic, close, or "
       "all",
       TakePath},
      {"spread", K::Number, "prices",
       "bars without a spread column, and trades: the spread in points", TakeSpread},
      {"settings", K::Text, "settings", "TOML file setting every switch and setting by its name",
       TakeSettings},
      {"sweep", K::Many, "settings",
       "replay every combination: NAME=V1,V2,... or NAME=FROM:TO:STEP (repeatable)", TakeSweep},
      {"orders", K::Text, "orders",
       "CSV of orders to open: time, type (buy or sell), optionally close_time (the order closes "
       "at the first price at or after it)",
       TakeOrders},
      {"open", K::Choice, "orders", "open one order at the first price", TakeOpen},
      {"max-hold", K::Text, "orders",
       "close every order at the first price at least DURATION after it opened (90m, 4h, 2d; "
       "s, m, h, d, w): close reason max hold",
       TakeMaxHold},
      {"max-open", K::Whole, "orders",
       "open no order while N orders are open: it is listed as not opened, for max open (the "
       "replay's orders are then played on one thread)",
       TakeMaxOpen},
      {"min-stop-distance", K::Number, "broker",
       "refuse a new stop loss or take profit closer than POINTS to the price",
       TakeMinStopDistance},
      {"slippage", K::Number, "broker", "stop-loss fills and close actions fill POINTS worse",
       TakeSlippage},
      {"commission", K::Number, "broker", "POINTS taken from every order's profit", TakeCommission},
      {"point-value", K::Number, "money",
       "account currency per point for the traded size: profits also in money", TakePointValue},
      {"currency", K::Text, "money", "the currency's label, e.g. EUR", TakeCurrency},
      {"balance", K::Number, "money",
       "the account's money at the start (with --point-value): Sharpe, Sortino, CAGR and Calmar "
       "of its daily returns",
       TakeBalance},
      {"periods-per-year", K::Number, "money",
       "the days a year the Sharpe and Sortino are scaled by (default 252; 365 for a market "
       "open every day)",
       TakePeriodsPerYear},
      {"breakdown", K::Choice, "money", "orders, wins, total and drawdown per day, week or month",
       TakeBreakdown},
      {"rank-by", K::Choice, "ranking",
       "rank the combinations by total (default), profit-factor, expectancy, drawdown (the "
       "smallest first), recovery, win-rate, sqn, drawdown-mtm (marked to market, the smallest "
       "first), or with --balance sharpe, sortino, cagr or calmar",
       TakeRankBy},
      {"min-orders", K::Whole, "ranking",
       "leave out of the ranking the combinations with fewer than N orders opened (the same for "
       "every combination of a sweep; a walk-forward's training windows differ)",
       TakeMinOrders},
      {"neighbours", K::Switch, "ranking",
       "beside each row, the worst and the median figure of the combinations one step away on "
       "each swept axis",
       TakeNeighbours},
      {"search", K::Choice, "search",
       "grid: every combination (default); random: --budget of them drawn at random", TakeSearch},
      {"budget", K::Whole, "search", "random search: the number of combinations to draw",
       TakeBudget},
      {"seed", K::Whole, "search",
       "random search: the seed of the draws (1); the same seed draws the same combinations on "
       "any machine",
       TakeSeed},
      {"shard", K::Text, "shard",
       "replay part K of N of the combinations and write it with --json PART.json; "
       "'tarnvex-replay merge' ranks the parts together",
       TakeShard},
      {"walk-forward", K::Text, "walk-forward",
       "choose the best combination on each training window and replay it on the test window "
       "after it: TRAIN:TEST[:STEP] in days, weeks or months, e.g. 90d:30d, 12w:4w, 6m:1m:1m",
       TakeWalkForward},
      {"anchored", K::Switch, "walk-forward",
       "walk-forward: every training window starts at the first day", TakeAnchored},
      {"jobs", K::Whole, "run",
       "threads that parse the price file and run a sweep (default: one per core)", TakeJobs},
      {"record-events", K::Switch, "recording",
       "a single replay keeps every event of every order (true, the default), or only each "
       "order's outcome",
       TakeRecordEvents},
      {"chart-orders", K::Whole, "recording",
       "a single replay keeps the prices and levels of this many of the first orders, for a "
       "chart or the report",
       TakeChartOrders},
  };
  return options;
}

const OptionInfo* FindOption(std::string_view id) {
  for (const OptionInfo& option : AllOptions()) {
    if (id == option.id) {
      return &option;
    }
  }
  return nullptr;
}

const char* OptionHelp(std::string_view id) {
  const OptionInfo* option = FindOption(id);
  return option != nullptr ? option->help : "";
}

RequestBuilder::RequestBuilder() : draft_(std::make_unique<RequestDraft>()) {}
RequestBuilder::~RequestBuilder() = default;
RequestBuilder::RequestBuilder(RequestBuilder&& other) noexcept = default;
RequestBuilder& RequestBuilder::operator=(RequestBuilder&& other) noexcept = default;

RequestBuilder& RequestBuilder::Prices(PriceSource prices) {
  draft_->request.prices = std::move(prices);
  return *this;
}

RequestBuilder& RequestBuilder::Set(std::string_view id, std::string_view value) {
  const std::string given(value);
  if (const OptionInfo* option = FindOption(id)) {
    option->take(*draft_, given);
    draft_->given.emplace_back(option->id);
    return *this;
  }
  if (const SettingInfo* setting = FindSetting(id)) {
    const double number = NumberOf(setting->name, given);
    const std::string problem = CheckSettingValue(*setting, number);
    if (!problem.empty()) {
      Refuse(setting->name, given, M(setting->name) + ": " + problem);
    }
    draft_->settings.emplace_back(setting, number);
    draft_->given.emplace_back(setting->name);
    return *this;
  }
  throw UsageError(std::string(id), given, "unknown option " + QuoteInput(id));
}

RequestBuilder& RequestBuilder::Setting(std::string_view name, std::string_view value) {
  if (FindSetting(name) == nullptr) {
    throw UsageError("settings", std::string(name),
                     M("settings") + ": unknown setting " + QuoteInput(name) +
                         "; the settings are: " + KnownSettingNames());
  }
  return Set(name, value);
}

RequestBuilder& RequestBuilder::SetNumber(std::string_view id, double value) {
  return Set(id, Exact(value));
}

RequestBuilder& RequestBuilder::Orders(std::vector<OrderRequest> orders) {
  // By time, orders of one time in the order given; a NaN time last, for
  // the check to name it.
  std::stable_sort(orders.begin(), orders.end(), [](const OrderRequest& a, const OrderRequest& b) {
    return a.time < b.time || (!std::isnan(a.time) && std::isnan(b.time));
  });
  CheckOrders(orders);
  draft_->request.orders = std::move(orders);
  draft_->ordersInMemory = true;
  return *this;
}

bool RequestBuilder::IsSet(std::string_view id) const { return draft_->Given(id); }

const std::vector<SweepAxis>& RequestBuilder::Axes() const { return draft_->request.axes; }

void RequestBuilder::Check(bool forInspect) const {
  const RequestDraft& d = *draft_;
  const Request& r = d.request;
  // A grid is replayed whole; draws may come from a far larger one.
  if (r.search.random) {
    GridSize(r.axes);
  } else {
    CountCombinations(r.axes);
  }
  const int orders = (d.ordersFile.empty() ? 0 : 1) + (d.open ? 1 : 0) + (d.ordersInMemory ? 1 : 0);
  if (orders > 1) {
    Refuse("orders", d.ordersFile,
           M("orders") + " and " + M("open") + " both say which orders to open: give one of them");
  }
  if (orders == 0 && !forInspect) {
    Refuse("orders", "",
           "say which orders to open: " + M("orders", "FILE") + " or " + M("open", "buy|sell"));
  }
  if (!r.search.random && (!d.budget.empty() || !d.seed.empty())) {
    Refuse(!d.budget.empty() ? "budget" : "seed", !d.budget.empty() ? d.budget : d.seed,
           M("budget") + " and " + M("seed") + " draw combinations at random: give " +
               M("search", "random"));
  }
  if (!d.seed.empty() && !Whole(d.seed)) {
    Refuse("seed", d.seed,
           M("seed", QuoteInput(d.seed)) + ": give a whole number from 0 to " +
               std::to_string(std::numeric_limits<std::uint64_t>::max()));
  }
  if (r.search.random && d.budget.empty()) {
    Refuse("search", "random",
           M("search", "random") + " draws " + M("budget", "N") + " combinations: give the budget");
  }
  if (r.search.random) {
    // The budget is echoed as it was typed, not as it was read.
    const auto budget = Whole(d.budget);
    if (!budget || *budget < 1 || *budget > kMostCombinations) {
      Refuse("budget", d.budget,
             M("budget", QuoteInput(d.budget)) + ": give 1 to " +
                 std::to_string(kMostCombinations) + " combinations");
    }
  }
  if (!d.walkForward.empty()) {
    if (r.shard) {
      Refuse("shard", "",
             M("shard") +
                 " shares out a sweep's combinations; a walk-forward runs in one "
                 "process");
    }
  } else if (d.anchored) {
    Refuse("anchored", "true",
           M("anchored") + " is a kind of " + M("walk-forward") + ": give " +
               M("walk-forward", "TRAIN:TEST"));
  }
  if (r.axes.empty()) {
    for (const char* id : {"rank-by", "min-orders", "neighbours", "search", "shard"}) {
      const bool given = std::string_view(id) == "min-orders"   ? r.ranking.minOrders != 0
                         : std::string_view(id) == "neighbours" ? r.ranking.neighbours
                                                                : d.Given(id);
      if (given) {
        Refuse(id, "", M(id) + " applies to the combinations of a sweep; give " + M("sweep"));
      }
    }
  }
  if (!r.money.currency.empty() && !r.money.pointValue) {
    Refuse("currency", r.money.currency,
           M("currency") + " labels money: give the " + M("point-value") + " too");
  }
  if (r.money.balance && !r.money.pointValue) {
    Refuse("balance", "",
           M("balance") + " is money: give the " + M("point-value") + " too, the money of a point");
  }
  if (d.Given("periods-per-year") && !r.money.balance) {
    Refuse("periods-per-year", "",
           M("periods-per-year") + " scales the returns on a " + M("balance") + ": give it too");
  }
  if (const RankBy by = r.ranking.by;
      !r.money.balance && (by == RankBy::Sharpe || by == RankBy::Sortino || by == RankBy::Cagr ||
                           by == RankBy::Calmar)) {
    Refuse(
        "rank-by", RankByName(by),
        M("rank-by", RankByName(by)) + " ranks the returns on a " + M("balance") + ": give it too");
  }
  if (r.money.balance && r.shard) {
    Refuse("balance", "",
           M("balance") + " does not go with " + M("shard") +
               " (a part holds no returns): run the sweep in one process");
  }
  if (r.prices.InMemory()) {
    for (const char* id : kFileLayout) {
      if (d.Given(id)) {
        Refuse(
            id, "",
            M(id) + " applies to a price file; " + QuoteName(r.prices.name) + " is held in memory");
      }
    }
  }
}

Request RequestBuilder::Build(bool forInspect) const {
  Check(forInspect);
  const RequestDraft& d = *draft_;
  Request request = d.request;
  if (request.search.random) {
    request.search.budget = *Whole(d.budget);
  }
  if (!d.seed.empty()) {
    request.search.seed = *Whole(d.seed);
  }
  if (!d.walkForward.empty()) {
    request.walkForward = ParseWalkForward(d.walkForward, d.anchored);
  }
  if (forInspect && d.settingsFile.empty()) {
    // Without a settings file the prices are compared with the PointSize
    // given, if any.
    for (const auto& [setting, value] : d.settings) {
      if (setting->slot == PointSize && !setting->isFlag) {
        request.settings.params[PointSize] = value;
      }
    }
  } else {
    SettingsBuilder settings;
    if (!d.settingsFile.empty()) {
      settings.LoadToml(d.settingsFile);
    }
    for (const auto& [setting, value] : d.settings) {
      settings.Set(*setting, value, std::string("--") + setting->name);
    }
    // A swept setting needs no other value.
    for (const SweepAxis& axis : request.axes) {
      if (!settings.IsSet(*axis.setting)) {
        settings.Set(*axis.setting, axis.values.front(), "--sweep");
      }
    }
    if (d.settingsFile.empty()) {
      try {
        request.settings = settings.Finish();
      } catch (const InputError& error) {
        // Without a file, what is missing is the caller's to give.
        throw UsageError("settings", "", error.Marked());
      }
    } else {
      request.settings = settings.Finish();
    }
  }
  if (!d.ordersFile.empty()) {
    request.orders = ReadOrdersFile(d.ordersFile);
  } else if (d.open) {
    request.orders = {OrderRequest{kEarliestTime, *d.open, 0}};
  }
  return request;
}

}  // namespace tarnvex::replay
