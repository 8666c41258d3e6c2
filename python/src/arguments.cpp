/*
 * Turns the dict of plain Python values and arrays into a replay::Request. RequestOf fills it in
 * one pass: prices, layout and sweep axes first, then settings and orders, then costs, ranking,
 * search and walk-forward. The axes come before the settings because SettingsOf takes starting
 * values from them. Columns become spans over numpy memory, and the arrays behind them are
 * collected in HeldRequest::held, so the request may be used only while that holder lives. Python
 * objects are read throughout, so the caller must hold the GIL.
 */
#include "arguments.h"

#include <pybind11/numpy.h>
#include <pybind11/stl.h>
#include <tarnvex/replay/errors.h>
#include <tarnvex/replay/replay.h>

#include <string>

namespace py = pybind11;

namespace tarnvex::python {
namespace {

using replay::UsageError;

// A key set to None counts as absent, so unset Python arguments can be passed along as they are.
bool Has(const py::dict& spec, const char* key) {
  return spec.contains(key) && !spec[key].is_none();
}

// The fallback serves only an absent or None key; a value of the wrong type makes cast throw
// instead.
template <typename T>
T Get(const py::dict& spec, const char* key, T otherwise) {
  return Has(spec, key) ? spec[key].cast<T>() : otherwise;
}

// Keeps an argument that was not given apart from a given 0: a spread of 0 stays 0, a missing one
// is nullopt.
template <typename T>
std::optional<T> Maybe(const py::dict& spec, const char* key) {
  return Has(spec, key) ? std::optional<T>(spec[key].cast<T>()) : std::nullopt;
}

// A column of the prices, read in place: the Python layer made it a
// contiguous array of its type, which is held while the request lives.
template <typename T>
std::span<const T> Column(const py::dict& columns, const char* name, HeldRequest& held) {
  if (!columns.contains(name) || columns[name].is_none()) {
    return {};
  }
  // Without forcecast, ensure converts only where numpy's safe casting allows it, and gives an
  // empty handle instead of throwing when it cannot.
  const auto array = py::array_t<T, py::array::c_style>::ensure(columns[name]);
  if (!array) {
    throw py::type_error(std::string("the prices' column ") + name + " is not an array of numbers");
  }
  // If ensure had to convert, this is the only reference left to the new array after the return;
  // without it the span would dangle.
  held.held.push_back(array);
  return {array.data(), static_cast<std::size_t>(array.size())};
}

// A path wins over columns. Without a path, both "columns" and "name" must be in the dict; price
// columns left out become empty spans.
replay::PriceSource PricesOf(const py::dict& spec, HeldRequest& held) {
  if (Has(spec, "path")) {
    return replay::PriceSource::File(spec["path"].cast<std::string>());
  }
  const py::dict columns = spec["columns"].cast<py::dict>();
  replay::PriceColumns prices;
  prices.time = Column<std::int64_t>(columns, "time", held);
  prices.bid = Column<double>(columns, "bid", held);
  prices.ask = Column<double>(columns, "ask", held);
  prices.price = Column<double>(columns, "price", held);
  prices.open = Column<double>(columns, "open", held);
  prices.high = Column<double>(columns, "high", held);
  prices.low = Column<double>(columns, "low", held);
  prices.close = Column<double>(columns, "close", held);
  prices.spread = Column<double>(columns, "spread", held);
  prices.askOpen = Column<double>(columns, "ask_open", held);
  prices.askHigh = Column<double>(columns, "ask_high", held);
  prices.askLow = Column<double>(columns, "ask_low", held);
  prices.askClose = Column<double>(columns, "ask_close", held);
  return replay::PriceSource::Memory(prices, spec["name"].cast<std::string>());
}

replay::Settings SettingsOf(const py::dict& spec, const std::vector<replay::SweepAxis>& axes) {
  replay::SettingsBuilder builder;
  if (Has(spec, "settings_file")) {
    builder.LoadToml(spec["settings_file"].cast<std::string>());
  }
  if (Has(spec, "settings")) {
    for (const auto& [key, value] : spec["settings"].cast<py::dict>()) {
      const std::string name = key.cast<std::string>();
      const replay::SettingInfo* setting = replay::FindSetting(name);
      if (setting == nullptr) {
        throw UsageError("settings: unknown setting '" + name +
                         "'; the settings are: " + replay::KnownSettingNames());
      }
      try {
        builder.Set(*setting, value.cast<double>(), name);
      } catch (const replay::InputError& error) {
        throw UsageError("settings: " + error.message());
      }
    }
  }
  // A swept setting that has no value yet starts from its axis: with the values 10, 20, 30 it is
  // set to 10 before Finish runs. The axis must hold at least one value, since front() is read.
  for (const replay::SweepAxis& axis : axes) {
    if (!builder.IsSet(*axis.setting)) {
      builder.Set(*axis.setting, axis.values.front(), "grid");
    }
  }
  // Without a settings file, what Finish rejects came from the arguments, so it is reported as a
  // UsageError; with one, the InputError passes on unchanged.
  if (!Has(spec, "settings_file")) {
    try {
      return builder.Finish();
    } catch (const replay::InputError& error) {
      throw UsageError("settings: " + error.message());
    }
  }
  return builder.Finish();
}

// The first source present wins: orders_file, then open, then order_times. With none of them the
// list is empty.
std::vector<replay::OrderRequest> OrdersOf(const py::dict& spec, HeldRequest& held) {
  if (Has(spec, "orders_file")) {
    return replay::ReadOrdersFile(spec["orders_file"].cast<std::string>());
  }
  if (Has(spec, "open")) {
    const std::string side = spec["open"].cast<std::string>();
    return {replay::OrderRequest{replay::kEarliestTime, side == "buy" ? 0 : 1, 0}};
  }
  if (!Has(spec, "order_times")) {
    return {};
  }
  // The two arrays are read in step and the loop takes its length from order_times, so order_types
  // needs a value for each time.
  const std::span<const std::int64_t> times = Column<std::int64_t>(spec, "order_times", held);
  const std::span<const std::int32_t> types = Column<std::int32_t>(spec, "order_types", held);
  std::vector<replay::OrderRequest> orders;
  orders.reserve(times.size());
  for (std::size_t i = 0; i < times.size(); ++i) {
    // The last field is the place in the caller's arrays, counted from 1 and taken before the
    // sort: times 30, 10, 10 come out as places 2, 3, 1.
    orders.push_back(replay::OrderRequest{replay::TimeOfNanoseconds(times[i]), types[i], i + 1});
  }
  // As an orders file: by time, orders of the same time in the order given.
  std::stable_sort(
      orders.begin(), orders.end(),
      [](const replay::OrderRequest& a, const replay::OrderRequest& b) { return a.time < b.time; });
  return orders;
}

}  // namespace

HeldRequest RequestOf(const py::dict& spec) {
  HeldRequest held;
  replay::Request& r = held.request;
  r.prices = PricesOf(spec, held);
  replay::LayoutOptions& layout = r.layout;
  layout.columns = Get<std::vector<std::string>>(spec, "layout_columns", {});
  layout.timeFormat = Get<std::string>(spec, "time_format", "");
  layout.timeUnit = Get<std::string>(spec, "time_unit", "");
  layout.timezone = Get<std::string>(spec, "timezone", "");
  layout.utcOffset = Get<std::string>(spec, "utc_offset", "");
  layout.skipBadRows = Get<bool>(spec, "skip_bad_rows", false);
  for (const std::string& axis : Get<std::vector<std::string>>(spec, "axes", {})) {
    r.axes.push_back(replay::ParseSweepAxis(axis));
  }
  // An inspection reads neither settings nor orders, so mistakes in those arguments raise nothing
  // in this mode.
  if (Get<bool>(spec, "inspect", false)) {
    // inspect compares the prices with a PointSize, when one is given.
    r.settings.params[PointSize] = Get<double>(spec, "point_size", 0);
  } else {
    r.settings = SettingsOf(spec, r.axes);
    r.orders = OrdersOf(spec, held);
  }
  for (const std::string& name : Get<std::vector<std::string>>(spec, "paths", {})) {
    const auto path = replay::FindPath(name);
    if (!path) {
      throw UsageError("path: '" + name +
                       "' is none of ohlc, olhc, pessimistic, optimistic, close, all");
    }
    r.paths.push_back(*path);
  }
  r.spread = Maybe<double>(spec, "spread");
  r.broker.minStopDistance = Maybe<double>(spec, "min_stop_distance");
  r.broker.slippage = Get<double>(spec, "slippage", 0);
  r.broker.commission = Get<double>(spec, "commission", 0);
  r.money.pointValue = Maybe<double>(spec, "point_value");
  r.money.currency = Get<std::string>(spec, "currency", "");
  if (Has(spec, "breakdown")) {
    r.breakdown = replay::FindPeriod(spec["breakdown"].cast<std::string>());
  }
  if (Has(spec, "rank_by")) {
    const std::string by = spec["rank_by"].cast<std::string>();
    const auto found = replay::FindRankBy(by);
    if (!found) {
      throw UsageError("rank_by: '" + by + "' is none of " + replay::RankByNames());
    }
    r.ranking.by = *found;
  }
  // Read as signed so that -1 is refused with this message; cast straight to size_t it would
  // become a huge minimum.
  const long long minOrders = Get<long long>(spec, "min_orders", 0);
  if (minOrders < 0) {
    throw UsageError("min_orders: the number of orders is 0 or more, not " +
                     std::to_string(minOrders));
  }
  r.ranking.minOrders = static_cast<std::size_t>(minOrders);
  r.ranking.neighbours = Get<bool>(spec, "neighbours", false);
  // The budget and seed are looked at only for a random search.
  if (Get<std::string>(spec, "search", "grid") == "random") {
    r.search.random = true;
    r.search.budget = Get<std::uint64_t>(spec, "budget", 0);
    r.search.seed = Get<std::uint64_t>(spec, "seed", 1);
  }
  if (Has(spec, "train")) {
    // Joined into the one text ParseWalkForward takes: "A:B" from train and test, "A:B:C" with a
    // step. Once train is given, test must be too.
    std::string windows =
        spec["train"].cast<std::string>() + ":" + spec["test"].cast<std::string>();
    if (Has(spec, "step")) {
      windows += ":" + spec["step"].cast<std::string>();
    }
    r.walkForward = replay::ParseWalkForward(windows, Get<bool>(spec, "anchored", false));
  }
  // CheckJobs gets the full signed value, before the cast to unsigned can change it.
  const long long jobs = Get<long long>(spec, "jobs", 0);
  replay::CheckJobs(jobs);
  r.jobs = static_cast<unsigned>(jobs);
  r.chartOrders = Get<std::size_t>(spec, "chart_orders", 0);
  return held;
}

}  // namespace tarnvex::python
