#include "results.h"

#include <pybind11/numpy.h>
#include <tarnvex/replay/figures.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <vector>

#include "columns.h"

namespace py = pybind11;

namespace tarnvex::python {
namespace {

constexpr double kNone = std::numeric_limits<double>::quiet_NaN();

double OrNone(const std::optional<double>& value) { return value ? *value : kNone; }

// The columns of every run, made without the GIL, then handed over with it.
template <typename Make>
py::dict PerRun(const replay::ReplayResult& result, Make make) {
  std::vector<Columns> made(result.runs.size());
  {
    const py::gil_scoped_release unlocked;
    for (std::size_t r = 0; r < result.runs.size(); ++r) {
      make(result.runs[r], made[r]);
    }
  }
  py::dict runs;
  for (std::size_t r = 0; r < result.runs.size(); ++r) {
    runs[py::str(result.runs[r].label)] = made[r].Take();
  }
  return runs;
}

// A count of an order that opened; an order that did not has none (NaN),
// and then the column holds floats, as pandas makes of it.
void CountOfOpened(Columns& columns, const char* name,
                   const std::vector<replay::OrderResult>& orders, bool allOpened,
                   std::size_t replay::OrderResult::*member) {
  if (allOpened) {
    std::vector<std::int64_t>& counts = columns.Counts(name);
    for (const replay::OrderResult& o : orders) {
      counts.push_back(static_cast<std::int64_t>(o.*member));
    }
    return;
  }
  std::vector<double>& values = columns.Floats(name);
  for (const replay::OrderResult& o : orders) {
    values.push_back(o.opened ? static_cast<double>(o.*member) : kNone);
  }
}

// A figure's value for Python: a count as an int, a time as nanoseconds
// (to its microsecond), a figure that is unset (or NaN) as None.
py::object FigureObject(const replay::Figure& figure, const std::optional<double>& value) {
  if (!value || std::isnan(*value)) {
    return py::none();
  }
  if (figure.unit == replay::FigureUnit::Count) {
    return py::int_(static_cast<std::uint64_t>(*value));
  }
  if (figure.unit == replay::FigureUnit::Time) {
    return py::int_(TimeOf(value));
  }
  return py::float_(*value);
}

bool Shown(const replay::Figure& figure, unsigned output, const replay::MoneyUnit& money) {
  return (figure.shown & output) != 0 &&
         (figure.unit != replay::FigureUnit::Money || money.pointValue);
}

// A column of a figure over the sweep's rows, for one path.
void FigureColumn(Columns& columns, const std::string& name, const replay::Figure& figure,
                  const replay::SweepTable& table, std::size_t path) {
  const auto valueOf = [&](const replay::SweepRow& row) {
    return replay::FigureValue(figure, row.perPath[path],
                               row.statistics.empty() ? replay::Statistics{} : row.statistics[path],
                               table.money);
  };
  switch (figure.unit) {
    case replay::FigureUnit::Count: {
      std::vector<std::int64_t>& counts = columns.Counts(name);
      for (const replay::SweepRow& row : table.rows) {
        counts.push_back(static_cast<std::int64_t>(valueOf(row).value_or(0)));
      }
      return;
    }
    case replay::FigureUnit::Time: {
      std::vector<std::int64_t>& times = columns.Times(name);
      for (const replay::SweepRow& row : table.rows) {
        times.push_back(TimeOf(valueOf(row)));
      }
      return;
    }
    default: {
      std::vector<double>& values = columns.Floats(name);
      for (const replay::SweepRow& row : table.rows) {
        values.push_back(OrNone(valueOf(row)));
      }
      return;
    }
  }
}

// The totals of the paths of a row: the lowest, the highest, and whether
// they lie on either side of zero.
double Lowest(const replay::SweepRow& row) {
  double low = row.perPath.front().totalPoints;
  for (const replay::Summary& s : row.perPath) {
    low = std::min(low, s.totalPoints);
  }
  return low;
}

double Highest(const replay::SweepRow& row) {
  double high = row.perPath.front().totalPoints;
  for (const replay::Summary& s : row.perPath) {
    high = std::max(high, s.totalPoints);
  }
  return high;
}

// The values of a combination's settings: its index in the grid counts
// through the axes, the last the fastest.
std::vector<double> ValuesOf(const std::vector<replay::SweepAxis>& axes,
                             std::uint64_t combination) {
  std::vector<double> values(axes.size());
  for (std::size_t a = axes.size(); a-- > 0;) {
    const std::uint64_t n = axes[a].values.size();
    values[a] = axes[a].values[static_cast<std::size_t>(combination % n)];
    combination /= n;
  }
  return values;
}

// The statistics' figures as the JSON lists them, into a dict.
void AddFigures(py::dict& figures, const replay::Summary& summary,
                const replay::Statistics& statistics, const replay::MoneyUnit& money) {
  for (const replay::Figure& figure : replay::Figures()) {
    if (figure.group == replay::FigureGroup::Statistics &&
        Shown(figure, replay::kShownInJson, money)) {
      figures[py::str(figure.name.data(), figure.name.size())] =
          FigureObject(figure, replay::FigureValue(figure, summary, statistics, money));
    }
  }
}

}  // namespace

py::dict FoldsOf(const replay::WalkForwardResult& result) {
  constexpr double kDay = 86400;
  const replay::MoneyUnit& money = result.context.money;
  const std::vector<replay::FoldResult>& folds = result.folds;
  Columns columns;
  {
    const py::gil_scoped_release unlocked;
    std::vector<std::int64_t>& number = columns.Counts("fold");
    std::vector<std::uint8_t>& chosen = columns.Flags("chosen");
    std::vector<std::int64_t>& trainFrom = columns.Times("train_from");
    std::vector<std::int64_t>& trainTo = columns.Times("train_to");
    std::vector<std::int64_t>& testFrom = columns.Times("test_from");
    std::vector<std::int64_t>& testTo = columns.Times("test_to");
    for (std::size_t f = 0; f < folds.size(); ++f) {
      const replay::Fold& fold = folds[f].fold;
      number.push_back(static_cast<std::int64_t>(f + 1));
      chosen.push_back(folds[f].chosen ? 1 : 0);
      trainFrom.push_back(TimeOf(fold.trainFrom));
      trainTo.push_back(TimeOf(fold.trainTo));
      testFrom.push_back(TimeOf(fold.testFrom));
      testTo.push_back(TimeOf(fold.testTo));
    }
    for (std::size_t a = 0; a < result.axes.size(); ++a) {
      std::vector<double>& values = columns.Floats(result.axes[a].setting->name);
      for (const replay::FoldResult& fold : folds) {
        values.push_back(fold.chosen ? ValuesOf(result.axes, result.combinations[*fold.chosen])[a]
                                     : kNone);
      }
    }
    for (const bool in : {true, false}) {
      const std::string side = in ? "in_sample_" : "out_of_sample_";
      const auto window = [in](const replay::FoldResult& fold) -> const replay::WindowResult& {
        return in ? fold.inSample : fold.outOfSample;
      };
      std::vector<std::int64_t>& orders = columns.Counts(side + "orders");
      std::vector<double>& total = columns.Floats(side + "total_points");
      std::vector<double>& figure = columns.Floats(side + "figure");
      for (const replay::FoldResult& fold : folds) {
        orders.push_back(static_cast<std::int64_t>(window(fold).summary.orders));
        total.push_back(fold.chosen ? window(fold).summary.totalPoints : kNone);
        figure.push_back(fold.chosen ? OrNone(window(fold).figure) : kNone);
      }
      for (const replay::Figure& f : replay::Figures()) {
        if (f.group != replay::FigureGroup::Statistics || !Shown(f, replay::kShownInJson, money)) {
          continue;
        }
        const std::string name = side + std::string(f.name);
        const auto valueOf = [&](const replay::FoldResult& fold) {
          return replay::FigureValue(f, window(fold).summary, window(fold).statistics, money);
        };
        if (f.unit == replay::FigureUnit::Count) {
          std::vector<std::int64_t>& counts = columns.Counts(name);
          for (const replay::FoldResult& fold : folds) {
            counts.push_back(static_cast<std::int64_t>(valueOf(fold).value_or(0)));
          }
        } else if (f.unit == replay::FigureUnit::Time) {
          std::vector<std::int64_t>& times = columns.Times(name);
          for (const replay::FoldResult& fold : folds) {
            times.push_back(fold.chosen ? TimeOf(valueOf(fold)) : kNoTime);
          }
        } else {
          std::vector<double>& values = columns.Floats(name);
          for (const replay::FoldResult& fold : folds) {
            values.push_back(fold.chosen ? OrNone(valueOf(fold)) : kNone);
          }
        }
      }
    }
    std::vector<std::int64_t>& rank = columns.Counts("out_of_sample_rank");
    std::vector<double>& inPerDay = columns.Floats("in_sample_per_day");
    std::vector<double>& outPerDay = columns.Floats("out_of_sample_per_day");
    std::vector<std::uint8_t>& changed = columns.Flags("choice_changed");
    for (const replay::FoldResult& fold : folds) {
      const double trainDays = (fold.fold.trainTo - fold.fold.trainFrom) / kDay;
      const double testDays = (fold.fold.testTo - fold.fold.testFrom) / kDay;
      rank.push_back(static_cast<std::int64_t>(fold.outOfSampleRank));
      inPerDay.push_back(fold.chosen ? fold.inSample.summary.totalPoints / trainDays : kNone);
      outPerDay.push_back(fold.chosen ? fold.outOfSample.summary.totalPoints / testDays : kNone);
      changed.push_back(fold.changed ? 1 : 0);
    }
  }
  return columns.Take();
}

py::dict StitchedOf(const replay::WalkForwardResult& result) {
  const auto none = [](const std::optional<double>& value) {
    return value && !std::isnan(*value) ? py::object(py::float_(*value)) : py::object(py::none());
  };
  py::dict figures;
  figures["orders"] = result.stitched.orders;
  figures["total_points"] = result.stitched.total;
  AddFigures(figures, replay::Summary{}, result.stitched, result.context.money);
  figures["in_sample_total_points"] = result.inSampleTotal;
  figures["training_days"] = result.trainDays;
  figures["test_days"] = result.testDays;
  figures["in_sample_per_day"] = none(result.inSamplePerDay);
  figures["out_of_sample_per_day"] = none(result.outOfSamplePerDay);
  figures["efficiency"] = none(result.efficiency);
  figures["choice_changes"] = result.changes;
  return figures;
}

py::dict StitchedEquityOf(const replay::WalkForwardResult& result) {
  Columns columns;
  {
    const py::gil_scoped_release unlocked;
    std::vector<std::int64_t>& time = columns.Times("time");
    std::vector<std::int64_t>& fold = columns.Counts("fold");
    std::vector<std::int64_t>& order = columns.Counts("order");
    std::vector<double>& profit = columns.Floats("profit_points");
    std::vector<double>& cumulative = columns.Floats("cumulative_points");
    std::vector<double>& drawdown = columns.Floats("drawdown_points");
    for (const replay::EquityRow& row : result.equity) {
      time.push_back(TimeOf(row.time));
      fold.push_back(static_cast<std::int64_t>(row.fold + 1));
      order.push_back(static_cast<std::int64_t>(row.order + 1));
      profit.push_back(row.profit);
      cumulative.push_back(row.cumulative);
      drawdown.push_back(row.drawdown);
    }
  }
  return columns.Take();
}

py::dict StatsOf(const replay::ReplayResult& result) {
  py::dict runs;
  for (const replay::Run& run : result.runs) {
    py::dict figures;
    for (const replay::Figure& figure : replay::Figures()) {
      if (Shown(figure, replay::kShownInJson, result.context.money)) {
        figures[py::str(figure.name.data(), figure.name.size())] = FigureObject(
            figure,
            replay::FigureValue(figure, run.result.summary, run.statistics, result.context.money));
      }
    }
    runs[py::str(run.label)] = figures;
  }
  return runs;
}

py::dict SweepColumnsOf(const replay::SweepTable& table) {
  Columns columns;
  {
    const py::gil_scoped_release unlocked;
    std::vector<std::int64_t>& rank = columns.Counts("rank");
    for (std::size_t r = 0; r < table.rows.size(); ++r) {
      rank.push_back(static_cast<std::int64_t>(r + 1));
    }
    for (std::size_t a = 0; a < table.axes.size(); ++a) {
      const replay::SettingInfo& setting = *table.axes[a].setting;
      if (setting.isFlag) {
        std::vector<std::int64_t>& values = columns.Counts(setting.name);
        for (const replay::SweepRow& row : table.rows) {
          values.push_back(static_cast<std::int64_t>(row.values[a]));
        }
      } else {
        std::vector<double>& values = columns.Floats(setting.name);
        for (const replay::SweepRow& row : table.rows) {
          values.push_back(row.values[a]);
        }
      }
    }
    const std::size_t paths = table.layout.Runs();
    // Named as a replay's figures; a path's name before them only when
    // there are several.
    const auto prefix = [&](std::size_t p) {
      return paths > 1 ? std::string(replay::PathName(table.layout.paths[p])) + "_" : std::string();
    };
    for (std::size_t p = 0; p < paths; ++p) {
      for (const replay::Figure* figure : replay::SweepTotals()) {
        FigureColumn(columns, prefix(p) + std::string(figure->name), *figure, table, p);
      }
    }
    if (paths > 1) {
      std::vector<double>& lowest = columns.Floats("lowest_total");
      std::vector<double>& highest = columns.Floats("highest_total");
      std::vector<double>& spread = columns.Floats("spread");
      std::vector<const char*>& signs = columns.Texts("sign_changes");
      for (const replay::SweepRow& row : table.rows) {
        const double low = Lowest(row);
        const double high = Highest(row);
        lowest.push_back(low);
        highest.push_back(high);
        spread.push_back(high - low);
        signs.push_back(low <= -Epsilon && high >= Epsilon ? "yes" : "no");
      }
    }
    for (std::size_t p = 0; p < paths; ++p) {
      for (const replay::Figure& figure : replay::Figures()) {
        if (Shown(figure, replay::kShownInSweepCsv, table.money)) {
          FigureColumn(columns, prefix(p) + std::string(figure.name), figure, table, p);
        }
      }
    }
    if (table.ranking.neighbours) {
      std::vector<std::int64_t>& count = columns.Counts("neighbours");
      std::vector<double>& worst = columns.Floats("neighbours_worst");
      std::vector<double>& median = columns.Floats("neighbours_median");
      for (const replay::SweepRow& row : table.rows) {
        count.push_back(static_cast<std::int64_t>(row.neighbours.count));
        worst.push_back(OrNone(row.neighbours.worst));
        median.push_back(OrNone(row.neighbours.median));
      }
    }
  }
  return columns.Take();
}

py::dict SweepHeaderOf(const replay::SweepTable& table) {
  py::dict header;
  // The values swept, by setting, as the engine took them: a switch's as
  // ints, a parameter's as floats.
  py::dict grid;
  for (const replay::SweepAxis& axis : table.axes) {
    py::list values;
    for (const double value : axis.values) {
      values.append(axis.setting->isFlag ? py::object(py::int_(static_cast<long long>(value)))
                                         : py::object(py::float_(value)));
    }
    grid[py::str(axis.setting->name)] = values;
  }
  header["grid"] = grid;
  header["combinations"] = table.rows.size();
  if (table.ranking.by != replay::RankBy::Total) {
    header["ranked_by"] = replay::RankByName(table.ranking.by);
  }
  if (table.ranking.minOrders > 0) {
    header["min_orders"] = table.ranking.minOrders;
    header["left_out"] = table.leftOut;
  }
  if (table.seed) {
    py::dict search;
    search["grid"] = table.grid;
    search["drawn"] = table.replayed;
    search["seed"] = *table.seed;
    header["search"] = search;
  }
  return header;
}

py::tuple SweepStatsOf(const replay::SweepTable& table) {
  std::vector<const replay::Figure*> shown;
  py::list names;
  for (const replay::Figure& figure : replay::Figures()) {
    if (Shown(figure, replay::kShownInJson, table.money) &&
        figure.unit != replay::FigureUnit::Time) {
      shown.push_back(&figure);
      names.append(py::str(figure.name.data(), figure.name.size()));
    }
  }
  const std::size_t paths = table.layout.Runs();
  const std::size_t rows = table.rows.size();
  py::dict runs;
  std::vector<double*> cells;
  for (std::size_t p = 0; p < paths; ++p) {
    py::array_t<double> values({rows, shown.size()});
    cells.push_back(values.mutable_data());
    runs[py::str(table.layout.bars ? std::string(replay::PathName(table.layout.paths[p]))
                                   : std::string("ticks"))] = values;
  }
  {
    const py::gil_scoped_release unlocked;
    const replay::Statistics none;
    for (std::size_t p = 0; p < paths; ++p) {
      double* cell = cells[p];
      for (const replay::SweepRow& row : table.rows) {
        const replay::Statistics& statistics = row.statistics.empty() ? none : row.statistics[p];
        for (const replay::Figure* figure : shown) {
          *cell++ = OrNone(replay::FigureValue(*figure, row.perPath[p], statistics, table.money));
        }
      }
    }
  }
  return py::make_tuple(names, runs);
}

py::tuple FigureTable() {
  py::list figures;
  for (const replay::Figure& figure : replay::Figures()) {
    figures.append(py::make_tuple(
        py::str(figure.name.data(), figure.name.size()), replay::FigureUnitName(figure.unit),
        figure.group == replay::FigureGroup::Summary ? "summary" : "statistics",
        (figure.shown & replay::kShownInSweepCsv) != 0));
  }
  return {figures};
}

py::dict OrdersOf(const replay::ReplayResult& result) {
  const replay::MoneyUnit& money = result.context.money;
  return PerRun(result, [&money](const replay::Run& run, Columns& columns) {
    const std::vector<replay::OrderResult>& orders = run.result.orders;
    const bool allOpened = std::all_of(orders.begin(), orders.end(),
                                       [](const replay::OrderResult& o) { return o.opened; });
    std::vector<const char*>& side = columns.Texts("side");
    std::vector<std::uint8_t>& opened = columns.Flags("opened");
    std::vector<std::int64_t>& openTime = columns.Times("open_time");
    std::vector<double>& openPrice = columns.Floats("open_price");
    std::vector<std::int64_t>& closeTime = columns.Times("close_time");
    std::vector<double>& closePrice = columns.Floats("close_price");
    std::vector<const char*>& reason = columns.Texts("reason");
    std::vector<const char*>& notOpened = columns.Texts("not_opened_reason");
    std::vector<double>& profit = columns.Floats("profit_points");
    std::vector<double>* profitMoney = money.pointValue ? &columns.Floats("profit_money") : nullptr;
    std::vector<double>& commission = columns.Floats("commission_points");
    std::vector<double>& mae = columns.Floats("mae_points");
    std::vector<std::int64_t>& maeTime = columns.Times("mae_time");
    std::vector<double>& mfe = columns.Floats("mfe_points");
    std::vector<std::int64_t>& mfeTime = columns.Times("mfe_time");
    std::vector<double>* maeMoney = money.pointValue ? &columns.Floats("mae_money") : nullptr;
    std::vector<double>* mfeMoney = money.pointValue ? &columns.Floats("mfe_money") : nullptr;
    for (const replay::OrderResult& o : orders) {
      side.push_back(replay::OrderTypeName(o.type));
      opened.push_back(o.opened ? 1 : 0);
      openTime.push_back(o.opened ? TimeOf(o.openTime) : kNoTime);
      openPrice.push_back(o.opened ? o.openPrice : kNone);
      closeTime.push_back(o.opened ? TimeOf(o.closeTime) : kNoTime);
      closePrice.push_back(o.opened ? o.closePrice : kNone);
      reason.push_back(o.opened ? replay::CloseReasonName(o.reason) : nullptr);
      notOpened.push_back(o.opened ? nullptr : replay::NotOpenedName(o.notOpened));
      profit.push_back(o.opened ? o.profit : kNone);
      if (profitMoney != nullptr) {
        profitMoney->push_back(o.opened ? OrNone(replay::Money(o.profit, money)) : kNone);
      }
      commission.push_back(o.opened ? o.commission : kNone);
      mae.push_back(o.opened ? o.maePoints : kNone);
      maeTime.push_back(o.opened ? TimeOf(o.maeTime) : kNoTime);
      mfe.push_back(o.opened ? o.mfePoints : kNone);
      mfeTime.push_back(o.opened ? TimeOf(o.mfeTime) : kNoTime);
      if (maeMoney != nullptr) {
        maeMoney->push_back(o.opened ? OrNone(replay::Money(o.maePoints, money)) : kNone);
        mfeMoney->push_back(o.opened ? OrNone(replay::Money(o.mfePoints, money)) : kNone);
      }
    }
    CountOfOpened(columns, "changes", orders, allOpened, &replay::OrderResult::modifications);
    CountOfOpened(columns, "refusals", orders, allOpened, &replay::OrderResult::refusals);
  });
}

py::dict ReasonsOf(const replay::ReplayResult& result) {
  const replay::MoneyUnit& money = result.context.money;
  return PerRun(result, [&money](const replay::Run& run, Columns& columns) {
    const std::vector<replay::ReasonRow>& rows = run.statistics.byReason;
    std::vector<const char*>& reason = columns.Texts("reason");
    std::vector<std::int64_t>& orders = columns.Counts("orders");
    std::vector<double>& total = columns.Floats("total_points");
    std::vector<double>& average = columns.Floats("average_points");
    for (const replay::ReasonRow& row : rows) {
      if (!replay::ShownReason(row)) {
        continue;
      }
      reason.push_back(replay::CloseReasonName(row.reason));
      orders.push_back(static_cast<std::int64_t>(row.orders));
      total.push_back(row.total);
      average.push_back(OrNone(row.average));
    }
    if (money.pointValue) {
      std::vector<double>& totalMoney = columns.Floats("total_money");
      std::vector<double>& averageMoney = columns.Floats("average_money");
      for (const replay::ReasonRow& row : rows) {
        if (!replay::ShownReason(row)) {
          continue;
        }
        totalMoney.push_back(OrNone(replay::Money(row.total, money)));
        averageMoney.push_back(row.average ? OrNone(replay::Money(*row.average, money)) : kNone);
      }
    }
  });
}

py::dict EquityOf(const replay::ReplayResult& result) {
  return PerRun(result, [](const replay::Run& run, Columns& columns) {
    std::vector<std::int64_t>& time = columns.Times("time");
    std::vector<std::int64_t>& order = columns.Counts("order");
    std::vector<double>& profit = columns.Floats("profit_points");
    std::vector<double>& cumulative = columns.Floats("cumulative_points");
    std::vector<double>& drawdown = columns.Floats("drawdown_points");
    for (const replay::EquityPoint& point : replay::EquityCurve(run.result.orders)) {
      time.push_back(TimeOf(point.time));
      order.push_back(static_cast<std::int64_t>(point.order + 1));
      profit.push_back(point.profit);
      cumulative.push_back(point.cumulative);
      drawdown.push_back(point.drawdown);
    }
  });
}

py::dict MarkedEquityOf(const replay::ReplayResult& result) {
  const replay::MoneyUnit& money = result.context.money;
  return PerRun(result, [&money](const replay::Run& run, Columns& columns) {
    std::vector<std::int64_t>& time = columns.Times("time");
    std::vector<const char*>& sample = columns.Texts("kind");
    std::vector<double>& equity = columns.Floats("mtm_points");
    std::vector<double>& low = columns.Floats("mtm_low_points");
    std::vector<double>* equityMoney = money.pointValue ? &columns.Floats("mtm_money") : nullptr;
    std::vector<double>* lowMoney = money.pointValue ? &columns.Floats("mtm_low_money") : nullptr;
    for (const replay::MarkedSample& row : run.result.markedCurve) {
      time.push_back(TimeOf(row.time));
      sample.push_back(row.close ? "close" : "minute");
      equity.push_back(row.equity);
      low.push_back(row.low);
      if (equityMoney != nullptr) {
        equityMoney->push_back(OrNone(replay::Money(row.equity, money)));
        lowMoney->push_back(OrNone(replay::Money(row.low, money)));
      }
    }
  });
}

py::dict BreakdownOf(const replay::ReplayResult& result, replay::Period period) {
  const replay::MoneyUnit& money = result.context.money;
  return PerRun(result, [&money, period](const replay::Run& run, Columns& columns) {
    std::vector<std::int64_t>& start = columns.Times("start");
    std::vector<std::int64_t>& orders = columns.Counts("orders");
    std::vector<std::int64_t>& wins = columns.Counts("wins");
    std::vector<double>& total = columns.Floats("total_points");
    std::vector<double>& drawdown = columns.Floats("drawdown_points");
    std::vector<double>* totalMoney = money.pointValue ? &columns.Floats("total_money") : nullptr;
    std::vector<double>* drawdownMoney =
        money.pointValue ? &columns.Floats("drawdown_money") : nullptr;
    for (const replay::PeriodRow& row :
         replay::Breakdown(replay::EquityCurve(run.result.orders), period)) {
      start.push_back(TimeOf(row.start));
      orders.push_back(static_cast<std::int64_t>(row.orders));
      wins.push_back(static_cast<std::int64_t>(row.wins));
      total.push_back(row.total);
      drawdown.push_back(row.drawdown);
      if (totalMoney != nullptr) {
        totalMoney->push_back(OrNone(replay::Money(row.total, money)));
        drawdownMoney->push_back(OrNone(replay::Money(row.drawdown, money)));
      }
    }
  });
}

py::dict EventsOf(const replay::ReplayResult& result) {
  const replay::MoneyUnit& money = result.context.money;
  Columns columns;
  {
    const py::gil_scoped_release unlocked;
    std::vector<const char*>& path = columns.Texts("path");
    std::vector<std::int64_t>& number = columns.Counts("order");
    std::vector<const char*>& type = columns.Texts("type");
    std::vector<std::int64_t>& time = columns.Times("time");
    std::vector<const char*>& event = columns.Texts("event");
    std::vector<const char*>& reason = columns.Texts("reason");
    std::vector<const char*>& by = columns.Texts("by");
    std::vector<double>& price = columns.Floats("price");
    std::vector<double>& oldStopLoss = columns.Floats("old_stop_loss");
    std::vector<double>& oldTakeProfit = columns.Floats("old_take_profit");
    std::vector<double>& newStopLoss = columns.Floats("new_stop_loss");
    std::vector<double>& newTakeProfit = columns.Floats("new_take_profit");
    std::vector<double>& profit = columns.Floats("profit_points");
    std::vector<double>* profitMoney = money.pointValue ? &columns.Floats("profit_money") : nullptr;
    for (const replay::Run& run : result.runs) {
      for (std::size_t i = 0; i < run.result.orders.size(); ++i) {
        const replay::OrderResult& order = run.result.orders[i];
        for (const replay::Event& e : order.events) {
          const bool open = e.kind == replay::EventKind::Open;
          path.push_back(run.label.c_str());
          number.push_back(static_cast<std::int64_t>(i + 1));
          type.push_back(replay::OrderTypeName(order.type));
          time.push_back(TimeOf(e.time));
          event.push_back(replay::EventKindName(e.kind));
          reason.push_back(e.kind == replay::EventKind::Close ? replay::CloseReasonName(e.reason)
                           : e.kind == replay::EventKind::Refused ? replay::RefusalName(e.refusal)
                                                                  : "");
          by.push_back(e.by != nullptr ? e.by : "");
          price.push_back(e.price);
          oldStopLoss.push_back(open ? kNone : e.oldStopLoss);
          oldTakeProfit.push_back(open ? kNone : e.oldTakeProfit);
          newStopLoss.push_back(open ? kNone : e.newStopLoss);
          newTakeProfit.push_back(open ? kNone : e.newTakeProfit);
          profit.push_back(open ? kNone : e.profit);
          if (profitMoney != nullptr) {
            profitMoney->push_back(open ? kNone : OrNone(replay::Money(e.profit, money)));
          }
        }
      }
    }
  }
  return columns.Take();
}

}  // namespace tarnvex::python
