#include "arguments.h"

#include <pybind11/numpy.h>
#include <pybind11/stl.h>
#include <tarnvex/replay/errors.h>
#include <tarnvex/replay/options.h>

#include <limits>
#include <string>

namespace py = pybind11;

namespace tarnvex::python {
namespace {

bool Has(const py::dict& given, const char* key) {
  return given.contains(key) && !given[key].is_none();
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
  // A column of no rows is given all the same: point at the array.
  return {array.data(), static_cast<std::size_t>(array.size())};
}

replay::PriceSource PricesOf(const py::dict& given, HeldRequest& held) {
  if (Has(given, "path")) {
    return replay::PriceSource::File(given["path"].cast<std::string>());
  }
  const py::dict columns = given["columns"].cast<py::dict>();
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
  return replay::PriceSource::Memory(prices, given["name"].cast<std::string>());
}

// Orders given as arrays: times in nanoseconds since 1970 UTC, 0 buy 1 sell,
// and close times if any, NaT (the least int64) for none.
std::vector<replay::OrderRequest> OrdersOf(const py::dict& given, HeldRequest& held) {
  const std::span<const std::int64_t> times = Column<std::int64_t>(given, "order_times", held);
  const std::span<const std::int32_t> types = Column<std::int32_t>(given, "order_types", held);
  const std::span<const std::int64_t> closes =
      Column<std::int64_t>(given, "order_close_times", held);
  if (times.size() != types.size() || (!closes.empty() && closes.size() != times.size())) {
    throw py::value_error("orders: as many types and close times as times are needed");
  }
  std::vector<replay::OrderRequest> orders;
  orders.reserve(times.size());
  for (std::size_t i = 0; i < times.size(); ++i) {
    orders.push_back(replay::OrderRequest{replay::TimeOfNanoseconds(times[i]), types[i], i + 1});
    if (!closes.empty() && closes[i] != std::numeric_limits<std::int64_t>::min()) {
      orders.back().closeTime = replay::TimeOfNanoseconds(closes[i]);
    }
  }
  return orders;
}

}  // namespace

HeldRequest RequestOf(const py::dict& given) {
  HeldRequest held;
  replay::RequestBuilder builder;
  builder.Prices(PricesOf(given, held));
  // The options by id, each value as text: the Python layer checked their
  // types and wrote them as the builder reads them.
  for (const py::handle item : given["options"].cast<py::list>()) {
    const auto pair = item.cast<py::tuple>();
    builder.Set(pair[0].cast<std::string>(), pair[1].cast<std::string>());
  }
  // Kept apart so that a Result can replay with other paths or a chart.
  if (Has(given, "paths")) {
    for (const py::handle path : given["paths"].cast<py::list>()) {
      builder.Set("path", path.cast<std::string>());
    }
  }
  if (Has(given, "chart_orders")) {
    builder.Set("chart-orders", py::str(given["chart_orders"]).cast<std::string>());
  }
  if (Has(given, "settings")) {
    for (const auto& [name, value] : given["settings"].cast<py::dict>()) {
      builder.Setting(name.cast<std::string>(), value.cast<std::string>());
    }
  }
  if (Has(given, "order_times")) {
    builder.Orders(OrdersOf(given, held));
  }
  const bool inspect = Has(given, "inspect") && given["inspect"].cast<bool>();
  held.request = builder.Build(inspect);
  // The combinations a constraint kept, as places in the grid: checked
  // with the rest of the request when it runs.
  if (Has(given, "kept")) {
    const std::span<const std::uint64_t> kept = Column<std::uint64_t>(given, "kept", held);
    held.request.search.kept.emplace(kept.begin(), kept.end());
  }
  // A walk-forward's folds chosen on other processes: (chosen or None,
  // out-of-sample rank) per fold.
  if (Has(given, "fold_choices")) {
    std::vector<replay::FoldChoice>& choices = held.request.foldChoices.emplace();
    for (const py::handle item : given["fold_choices"].cast<py::list>()) {
      const auto pair = item.cast<py::tuple>();
      replay::FoldChoice choice;
      choice.worked = true;
      if (!pair[0].is_none()) {
        choice.chosen = pair[0].cast<std::size_t>();
      }
      choice.outOfSampleRank = pair[1].cast<std::size_t>();
      choices.push_back(choice);
    }
  }
  return held;
}

}  // namespace tarnvex::python
