// The table of figures through the public interface: every output that
// shows a figure calls it by the table's name and shows the table's value,
// so that a figure is called the same in the JSON, the sweep's CSV, the
// parts and the Python package.
#include <gtest/gtest.h>
#include <tarnvex/replay/figures.h>
#include <tarnvex/replay/replay.h>
#include <tarnvex/replay/writers.h>

#include <algorithm>
#include <cmath>
#include <nlohmann/json.hpp>
#include <set>
#include <sstream>
#include <string>
#include <vector>

namespace tarnvex::replay {
namespace {

using Json = nlohmann::ordered_json;

Request SampleRequest() {
  SettingsBuilder builder;
  builder.LoadToml(std::string(REPLAY_SAMPLE_DIR) + "/step.toml");
  Request request;
  request.prices = PriceSource::File(std::string(REPLAY_SAMPLE_DIR) + "/ticks.csv");
  request.settings = builder.Finish();
  request.orders = ReadOrdersFile(std::string(REPLAY_SAMPLE_DIR) + "/orders.csv");
  // Money and a commission, so that every figure has a value to show.
  request.money = {2.5, "EUR"};
  request.broker.commission = 1;
  request.jobs = 2;
  return request;
}

// The names of the figures an output shows, in the table's order.
std::vector<std::string> Names(FigureGroup group, unsigned shown) {
  std::vector<std::string> names;
  for (const Figure& figure : Figures()) {
    if (figure.group == group && (figure.shown & shown) != 0) {
      names.emplace_back(figure.name);
    }
  }
  return names;
}

std::vector<std::string> Keys(const Json& object) {
  std::vector<std::string> keys;
  for (const auto& [key, value] : object.items()) {
    keys.push_back(key);
  }
  return keys;
}

// The value as the JSON writes it, back as the table's value.
std::optional<double> FromJson(const Figure& figure, const Json& value) {
  if (value.is_null()) {
    return std::nullopt;
  }
  if (value.is_string()) {
    if (figure.unit == FigureUnit::Time) {
      return 0;  // the time's text is not read back: set is what counts
    }
    return value.get<std::string>() == "inf" ? HUGE_VAL : -HUGE_VAL;
  }
  return value.get<double>();
}

std::optional<double> Shown(const Figure& figure, std::optional<double> value) {
  if (figure.unit == FigureUnit::Time && value) {
    return 0;
  }
  return value;
}

TEST(FigureTable, NamesAreOneEachAndFound) {
  std::set<std::string> seen;
  for (const Figure& figure : Figures()) {
    EXPECT_TRUE(seen.insert(std::string(figure.name)).second) << figure.name;
    EXPECT_EQ(FindFigure(figure.name), &figure);
    EXPECT_STRNE(FigureUnitName(figure.unit), "?");
    EXPECT_FALSE(figure.label.empty());
    // A figure in money says so, and none other does.
    EXPECT_EQ(figure.unit == FigureUnit::Money, figure.name.ends_with("_money")) << figure.name;
  }
  EXPECT_EQ(FindFigure("expectancy"), nullptr);
  for (const Figure* total : SweepTotals()) {
    ASSERT_NE(total, nullptr);
    EXPECT_EQ(total->group, FigureGroup::Summary);
  }
}

TEST(FigureTable, TheReplaysJsonNamesAndShowsEveryFigure) {
  const Request request = SampleRequest();
  const ReplayResult result = Replay(request);
  std::ostringstream out;
  WriteJson(out, result);
  const Json json = Json::parse(out.str());
  ASSERT_EQ(json["runs"].size(), result.runs.size());
  for (std::size_t r = 0; r < result.runs.size(); ++r) {
    const replay::Run& run = result.runs[r];
    const Json& summary = json["runs"][r]["summary"];
    const Json& statistics = json["runs"][r]["statistics"];
    EXPECT_EQ(Keys(summary), Names(FigureGroup::Summary, kShownInJson));
    EXPECT_EQ(Keys(statistics), Names(FigureGroup::Statistics, kShownInJson));
    for (const Figure& figure : Figures()) {
      if ((figure.shown & kShownInJson) == 0) {
        continue;
      }
      SCOPED_TRACE(figure.name);
      const Json& group = figure.group == FigureGroup::Summary ? summary : statistics;
      EXPECT_EQ(
          FromJson(figure, group[std::string(figure.name)]),
          Shown(figure, FigureValue(figure, run.result.summary, run.statistics, request.money)));
    }
  }
}

// The text and the report say a figure in the table's words.
TEST(FigureTable, TheTextSaysEveryFigureItShowsInTheTablesWords) {
  Request request = SampleRequest();
  request.broker.minStopDistance = 5;  // so that the refusals are shown
  const ReplayResult result = Replay(request);
  std::ostringstream out;
  WriteText(out, result, /*summaryOnly=*/true);
  const std::string text = out.str();
  for (const char* name :
       {"orders", "total_points", "average_points", "largest_loss", "time_in_trade_seconds",
        "total_money", "win_rate", "profit_factor", "average_win_points", "average_loss_points",
        "largest_win_points", "max_drawdown_points", "longest_losing_run", "recovery_factor",
        "exposure", "longest_in_trade_seconds", "refusals", "commission_points"}) {
    const Figure* figure = FindFigure(name);
    ASSERT_NE(figure, nullptr) << name;
    EXPECT_NE(text.find("\n  " + std::string(figure->label) + " "), std::string::npos)
        << name << " as '" << figure->label << "' in\n"
        << text;
  }
}

// "rank,StepPoints,total_points,..." as its columns.
std::vector<std::string> Columns(const std::string& line) {
  std::vector<std::string> columns;
  std::stringstream in(line);
  std::string column;
  while (std::getline(in, column, ',')) {
    columns.push_back(column);
  }
  return columns;
}

TEST(FigureTable, TheSweepsCsvAndJsonNameEveryFigureAsTheReplaysJson) {
  Request request = SampleRequest();
  request.axes.push_back(ParseSweepAxis("StepPoints=30,60"));
  const SweepResult result = Sweep(request);
  std::ostringstream csv;
  WriteCsv(csv, result.table);
  std::stringstream lines(csv.str());
  std::string header;
  std::getline(lines, header);
  std::vector<std::string> expected = {"rank", "StepPoints"};
  for (const Figure* figure : SweepTotals()) {
    expected.emplace_back(figure->name);
  }
  for (const std::string& name : Names(FigureGroup::Statistics, kShownInSweepCsv)) {
    expected.push_back(name);
  }
  const std::vector<std::string> columns = Columns(header);
  EXPECT_EQ(columns, expected);
  // The CSV's values are the table's, row by row.
  std::string line;
  for (const SweepRow& row : result.table.rows) {
    ASSERT_TRUE(std::getline(lines, line));
    const std::vector<std::string> fields = Columns(line + ",");
    for (std::size_t c = 2; c < columns.size(); ++c) {
      const Figure* figure = FindFigure(columns[c]);
      ASSERT_NE(figure, nullptr) << columns[c];
      const auto value =
          FigureValue(*figure, row.perPath[0], row.statistics[0], result.table.money);
      const std::string& field = c < fields.size() ? fields[c] : std::string();
      if (figure->unit == FigureUnit::Time || !value) {
        EXPECT_EQ(field.empty(), !value) << columns[c];
      } else {
        EXPECT_EQ(std::stod(field), *value) << columns[c];
      }
    }
  }
  // The sweep's JSON: the totals, then the statistics as the replay's JSON names them.
  std::ostringstream out;
  WriteJson(out, result.table);
  const Json json = Json::parse(out.str());
  std::vector<std::string> keys = {"path"};
  for (const Figure* figure : SweepTotals()) {
    keys.emplace_back(figure->name);
  }
  for (const std::string& name : Names(FigureGroup::Statistics, kShownInJson)) {
    keys.push_back(name);
  }
  for (const Json& row : json["rows"]) {
    EXPECT_EQ(Keys(row["results"][0]), keys);
  }
}

TEST(FigureTable, APartHoldsEveryFigureByItsNameAndReadsBackTheSame) {
  Request request = SampleRequest();
  request.axes.push_back(ParseSweepAxis("StepPoints=30,60"));
  request.shard = Shard{1, 1};
  const SweepPart part = SweepShard(request);
  std::ostringstream out;
  WritePart(out, part);
  const Json json = Json::parse(out.str());
  EXPECT_EQ(json["tarnvex_replay_part"], 5);
  const std::vector<std::string> fields = json["fields"].get<std::vector<std::string>>();
  const SweepPart back = ReadPart("part.json", out.str());
  ASSERT_EQ(back.results.rows.size(), part.results.rows.size());
  for (const Figure& figure : Figures()) {
    if (figure.unit == FigureUnit::Money) {
      continue;  // the part holds the point value instead
    }
    SCOPED_TRACE(figure.name);
    const auto at = std::find(fields.begin(), fields.end(), figure.name);
    ASSERT_NE(at, fields.end());
    const auto f = static_cast<std::size_t>(at - fields.begin());
    for (std::size_t r = 0; r < part.results.rows.size(); ++r) {
      const SweepRow& row = part.results.rows[r];
      const auto value = FigureValue(figure, row.perPath[0], row.statistics[0], {});
      // A part holds times as seconds, not as text.
      const Json& held = json["rows"][r]["results"][0][f];
      EXPECT_EQ(
          held.is_number() ? std::optional<double>(held.get<double>()) : FromJson(figure, held),
          value);
      const SweepRow& read = back.results.rows[r];
      EXPECT_EQ(FigureValue(figure, read.perPath[0], read.statistics[0], {}), value);
    }
  }
}

}  // namespace
}  // namespace tarnvex::replay
