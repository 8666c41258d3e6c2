#include <tarnvex/replay/replay.h>
#include <tarnvex/replay/writers.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <memory>
#include <nlohmann/json.hpp>
#include <type_traits>

#include "analysis/sweep_grid.h"
#include "input/byte_source.h"
#include "util/json.h"
#include "util/numbers.h"

namespace tarnvex::replay {
namespace {

using Json = nlohmann::json;

// The format of a part; a part of another format is refused.
constexpr int kPartFormat = 1;

// The short names of the close reasons, in the order of kCloseReasons.
constexpr const char* kReasonKeys[] = {"stop_loss", "take_profit", "stealth_close", "safe_close",
                                       "end_of_data"};
static_assert(std::size(kReasonKeys) == std::size(kCloseReasons));

// Every figure of one path of a row, in the order a part lists them: the
// writer and the reader visit the same fields.
template <typename Visit>
void VisitFigures(Summary& summary, Statistics& s, Visit&& visit) {
  visit("orders", summary.orders);
  visit("not_opened", summary.notOpened);
  visit("wins", summary.wins);
  visit("losses", summary.losses);
  visit("flat", summary.flat);
  visit("total_points", summary.totalPoints);
  visit("average_points", summary.averagePoints);
  visit("largest_loss", summary.largestLoss);
  visit("time_in_trade", summary.timeInTrade);
  visit("average_time_in_trade", summary.averageTimeInTrade);
  visit("statistics_orders", s.orders);
  visit("statistics_wins", s.wins);
  visit("statistics_losses", s.losses);
  visit("statistics_flat", s.flat);
  visit("statistics_total", s.total);
  visit("gross_profit", s.grossProfit);
  visit("gross_loss", s.grossLoss);
  visit("win_rate", s.winRate);
  visit("profit_factor", s.profitFactor);
  visit("expectancy", s.expectancy);
  visit("average_win", s.averageWin);
  visit("average_loss", s.averageLoss);
  visit("largest_win", s.largestWin);
  visit("statistics_largest_loss", s.largestLoss);
  visit("max_drawdown", s.maxDrawdown.points);
  visit("max_drawdown_start", s.maxDrawdown.start);
  visit("max_drawdown_end", s.maxDrawdown.end);
  visit("longest_losing_run", s.longestLosingRun);
  visit("recovery_factor", s.recoveryFactor);
  visit("exposure", s.exposure);
  visit("longest_in_trade", s.longestInTrade);
  visit("refusals", s.refusals);
  visit("commission", s.commission);
  s.byReason.resize(std::size(kCloseReasons));
  for (std::size_t k = 0; k < std::size(kCloseReasons); ++k) {
    ReasonRow& row = s.byReason[k];
    row.reason = kCloseReasons[k];
    const std::string key = kReasonKeys[k];
    visit((key + "_orders").c_str(), row.orders);
    visit((key + "_total").c_str(), row.total);
    visit((key + "_average").c_str(), row.average);
  }
}

std::vector<std::string> FigureNames() {
  std::vector<std::string> names;
  Summary summary;
  Statistics statistics;
  VisitFigures(summary, statistics,
               [&](const char* name, auto& /*value*/) { names.emplace_back(name); });
  return names;
}

// A double as JSON that reads back as the same double: infinities and NaN
// as strings, and a negative zero with a fraction (a bare -0 would read
// back as the integer 0).
std::string PartNumber(double value) {
  if (std::isnan(value)) {
    return "\"nan\"";
  }
  if (std::isinf(value)) {
    return value > 0 ? "\"inf\"" : "\"-inf\"";
  }
  if (value == 0 && std::signbit(value)) {
    return "-0.0";
  }
  return Exact(value);
}

std::string JsonText(const std::string& text) { return JsonString(text); }

class PartReader {
 public:
  explicit PartReader(std::string file) : file_(std::move(file)) {}

  [[noreturn]] void Fail(const std::string& problem) const {
    throw InputError(file_, 0, 0, "not a part of a sweep written with --shard: " + problem);
  }
  const Json& Member(const Json& object, const char* key) const {
    if (!object.is_object() || !object.contains(key)) {
      Fail(std::string("\"") + key + "\" is missing");
    }
    return object[key];
  }
  std::uint64_t Count(const Json& value, const char* what) const {
    if (!value.is_number_unsigned()) {
      Fail(std::string(what) + " is not a whole number of 0 or more");
    }
    return value.get<std::uint64_t>();
  }
  std::string Text(const Json& value, const char* what) const {
    if (!value.is_string()) {
      Fail(std::string(what) + " is not a string");
    }
    return value.get<std::string>();
  }
  double Number(const Json& value, const char* what) const {
    if (value.is_number()) {
      return value.get<double>();
    }
    if (value.is_string()) {
      const std::string text = value.get<std::string>();
      if (text == "inf") {
        return std::numeric_limits<double>::infinity();
      }
      if (text == "-inf") {
        return -std::numeric_limits<double>::infinity();
      }
      if (text == "nan") {
        return std::numeric_limits<double>::quiet_NaN();
      }
    }
    Fail(std::string(what) + " is not a number");
  }
  std::optional<double> Figure(const Json& value, const char* what) const {
    if (value.is_null()) {
      return std::nullopt;
    }
    return Number(value, what);
  }

 private:
  std::string file_;
};

}  // namespace

void WritePart(std::ostream& out, const SweepPart& part) {
  const SweepTable& r = part.results;
  const SweepIdentity& id = part.identity;
  out << "{\n  \"tarnvex_replay_part\": " << kPartFormat << ",\n  \"part\": " << part.part
      << ", \"parts\": " << part.parts << ",\n  \"sweep\": {\"fingerprint\": \"" << id.Fingerprint()
      << R"(", "settings": ")" << id.settings << R"(", "axes": ")" << id.axes << R"(", "prices": ")"
      << id.prices << R"(", "orders": ")" << id.orders << R"(", "options": ")" << id.options
      << "\"},\n  \"axes\": [";
  for (std::size_t a = 0; a < r.axes.size(); ++a) {
    out << (a == 0 ? "" : ", ") << "{\"name\": " << JsonText(r.axes[a].setting->name)
        << ", \"values\": [";
    for (std::size_t v = 0; v < r.axes[a].values.size(); ++v) {
      out << (v == 0 ? "" : ", ") << PartNumber(r.axes[a].values[v]);
    }
    out << "]}";
  }
  out << "],\n  \"paths\": [";
  if (!r.layout.bars) {
    out << "\"ticks\"";
  }
  for (std::size_t p = 0; p < r.layout.paths.size(); ++p) {
    out << (p == 0 ? "" : ", ") << '"' << PathName(r.layout.paths[p]) << '"';
  }
  out << "],\n  \"ranking\": {\"by\": \"" << RankByName(r.ranking.by) << R"(", "min_orders": )"
      << r.ranking.minOrders << ", \"neighbours\": " << (r.ranking.neighbours ? "true" : "false")
      << "},\n  \"money\": {\"point_value\": "
      << (r.money.pointValue ? PartNumber(*r.money.pointValue) : "null")
      << ", \"currency\": " << JsonText(r.money.currency) << "},\n  \"grid\": " << r.grid
      << ", \"seed\": " << (r.seed ? std::to_string(*r.seed) : "null")
      << ", \"combinations\": " << r.replayed << ",\n  \"fields\": [";
  const std::vector<std::string> names = FigureNames();
  for (std::size_t f = 0; f < names.size(); ++f) {
    out << (f == 0 ? "" : ", ") << '"' << names[f] << '"';
  }
  out << "],\n  \"rows\": [";
  for (std::size_t i = 0; i < r.rows.size(); ++i) {
    const SweepRow& row = r.rows[i];
    out << (i == 0 ? "" : ",") << "\n    {\"combination\": " << row.combination
        << ", \"results\": [";
    for (std::size_t p = 0; p < row.perPath.size(); ++p) {
      Summary summary = row.perPath[p];
      Statistics statistics = row.statistics[p];
      out << (p == 0 ? "[" : ", [");
      bool first = true;
      VisitFigures(summary, statistics, [&](const char* /*name*/, auto& value) {
        out << (first ? "" : ", ");
        first = false;
        using Value = std::decay_t<decltype(value)>;
        if constexpr (std::is_same_v<Value, std::size_t>) {
          out << value;
        } else if constexpr (std::is_same_v<Value, double>) {
          out << PartNumber(value);
        } else {
          out << (value ? PartNumber(*value) : "null");
        }
      });
      out << "]";
    }
    out << "]}";
  }
  out << "\n  ]\n}\n";
}

namespace {

// The part's number and its count, and the hashes that say which sweep it
// belongs to.
void ReadPlace(const PartReader& in, const Json& json, SweepPart& part) {
  part.part = in.Count(in.Member(json, "part"), "\"part\"");
  part.parts = in.Count(in.Member(json, "parts"), "\"parts\"");
  if (part.parts < 1 || part.part < 1 || part.part > part.parts) {
    in.Fail("its part " + std::to_string(part.part) + " of " + std::to_string(part.parts) +
            " does not exist");
  }
  const Json& sweep = in.Member(json, "sweep");
  part.identity.settings = in.Text(in.Member(sweep, "settings"), "\"settings\"");
  part.identity.axes = in.Text(in.Member(sweep, "axes"), "\"axes\"");
  part.identity.prices = in.Text(in.Member(sweep, "prices"), "\"prices\"");
  part.identity.orders = in.Text(in.Member(sweep, "orders"), "\"orders\"");
  part.identity.options = in.Text(in.Member(sweep, "options"), "\"options\"");
  if (in.Text(in.Member(sweep, "fingerprint"), "\"fingerprint\"") != part.identity.Fingerprint()) {
    in.Fail("its fingerprint does not match its parts (was it edited?)");
  }
}

void ReadAxes(const PartReader& in, const Json& json, SweepTable& r) {
  const Json& axes = in.Member(json, "axes");
  if (!axes.is_array()) {
    in.Fail("\"axes\" is not a list");
  }
  for (const Json& entry : axes) {
    SweepAxis axis{FindSetting(in.Text(in.Member(entry, "name"), "an axis' name")), {}, {}};
    if (axis.setting == nullptr) {
      in.Fail("an axis sweeps an unknown setting");
    }
    const Json& values = in.Member(entry, "values");
    if (!values.is_array() || values.empty()) {
      in.Fail("an axis has no values");
    }
    for (const Json& value : values) {
      axis.values.push_back(in.Number(value, "an axis' value"));
      axis.texts.push_back(Exact(axis.values.back()));
    }
    r.axes.push_back(std::move(axis));
  }
}

// "ticks" alone, or the paths of bars.
void ReadPaths(const PartReader& in, const Json& json, SweepTable& r) {
  const Json& paths = in.Member(json, "paths");
  if (!paths.is_array() || paths.empty()) {
    in.Fail("\"paths\" is not a list of paths");
  }
  for (const Json& entry : paths) {
    const std::string name = in.Text(entry, "a path");
    if (name == "ticks" && paths.size() == 1) {
      continue;
    }
    const auto* const path = std::find_if(std::begin(kAllPaths), std::end(kAllPaths),
                                          [&](Path p) { return name == PathName(p); });
    if (path == std::end(kAllPaths)) {
      in.Fail("unknown path " + JsonText(name));
    }
    r.layout.bars = true;
    r.layout.paths.push_back(*path);
  }
}

// The ranking, the money and the combinations of the whole sweep.
void ReadShape(const PartReader& in, const Json& json, SweepTable& r) {
  const Json& ranking = in.Member(json, "ranking");
  const auto by = FindRankBy(in.Text(in.Member(ranking, "by"), "the ranking"));
  if (!by) {
    in.Fail("unknown ranking");
  }
  r.ranking.by = *by;
  r.ranking.minOrders = in.Count(in.Member(ranking, "min_orders"), "\"min_orders\"");
  const Json& neighbours = in.Member(ranking, "neighbours");
  if (!neighbours.is_boolean()) {
    in.Fail("\"neighbours\" is not true or false");
  }
  r.ranking.neighbours = neighbours.get<bool>();
  const Json& money = in.Member(json, "money");
  r.money.pointValue = in.Figure(in.Member(money, "point_value"), "\"point_value\"");
  r.money.currency = in.Text(in.Member(money, "currency"), "\"currency\"");
  r.grid = in.Count(in.Member(json, "grid"), "\"grid\"");
  const Json& seed = in.Member(json, "seed");
  if (!seed.is_null()) {
    r.seed = in.Count(seed, "\"seed\"");
  }
  r.replayed = in.Count(in.Member(json, "combinations"), "\"combinations\"");
}

// The names of the figures, which must be those this tool writes, in its
// order.
void ReadFields(const PartReader& in, const Json& json, const std::vector<std::string>& names) {
  const Json& fields = in.Member(json, "fields");
  if (!fields.is_array() || fields.size() != names.size()) {
    in.Fail("its fields are not those this tool writes");
  }
  for (std::size_t f = 0; f < names.size(); ++f) {
    if (in.Text(fields[f], "a field") != names[f]) {
      in.Fail("its fields are not those this tool writes");
    }
  }
}

// One path's figures of a row, in the order of the fields.
void ReadResult(const PartReader& in, const Json& result, std::size_t fields, SweepRow& row) {
  if (!result.is_array() || result.size() != fields) {
    in.Fail("a result does not have every field");
  }
  Summary summary;
  Statistics statistics;
  std::size_t f = 0;
  VisitFigures(summary, statistics, [&](const char* name, auto& value) {
    const Json& field = result[f++];
    using Value = std::decay_t<decltype(value)>;
    if constexpr (std::is_same_v<Value, std::size_t>) {
      value = in.Count(field, name);
    } else if constexpr (std::is_same_v<Value, double>) {
      value = in.Number(field, name);
    } else {
      value = in.Figure(field, name);
    }
  });
  row.perPath.push_back(summary);
  row.statistics.push_back(std::move(statistics));
}

void ReadRows(const PartReader& in, const Json& json, std::size_t fields, SweepTable& r) {
  const Json& rows = in.Member(json, "rows");
  if (!rows.is_array()) {
    in.Fail("\"rows\" is not a list");
  }
  for (const Json& entry : rows) {
    SweepRow row{in.Count(in.Member(entry, "combination"), "a combination"), {}, {}, {}, 0};
    if (row.combination >= r.grid) {
      in.Fail("combination " + std::to_string(row.combination) + " is not on the grid");
    }
    row.values = CombinationValues(r.axes, row.combination);
    const Json& results = in.Member(entry, "results");
    if (!results.is_array() || results.size() != r.layout.Runs()) {
      in.Fail("a row does not have a result for every path");
    }
    for (const Json& result : results) {
      ReadResult(in, result, fields, row);
    }
    row.rankKey = row.perPath.front().totalPoints;
    for (const Summary& s : row.perPath) {
      row.rankKey = std::min(row.rankKey, s.totalPoints);
    }
    r.rows.push_back(std::move(row));
  }
}

}  // namespace

SweepPart ReadPart(const std::string& file, const std::string& text) {
  const PartReader in(file);
  const Json json = Json::parse(text, nullptr, /*allow_exceptions=*/false);
  if (json.is_discarded()) {
    in.Fail("it is not JSON");
  }
  if (!json.is_object() || !json.contains("tarnvex_replay_part")) {
    in.Fail("\"tarnvex_replay_part\" is missing");
  }
  if (in.Count(json["tarnvex_replay_part"], "\"tarnvex_replay_part\"") != kPartFormat) {
    in.Fail("it is of another format than " + std::to_string(kPartFormat));
  }
  SweepPart part;
  ReadPlace(in, json, part);
  SweepTable& r = part.results;
  ReadAxes(in, json, r);
  ReadPaths(in, json, r);
  ReadShape(in, json, r);
  const std::vector<std::string> names = FigureNames();
  ReadFields(in, json, names);
  ReadRows(in, json, names.size(), r);
  return part;
}

SweepPart ReadPartFile(const std::string& file) {
  const std::unique_ptr<ByteSource> source = OpenFile(file);
  std::string text;
  std::vector<char> buffer(std::size_t{1} << 20);
  for (std::size_t got = 0; (got = source->Read(buffer.data(), buffer.size())) > 0;) {
    text.append(buffer.data(), got);
  }
  return ReadPart(file, text);
}
}  // namespace tarnvex::replay
