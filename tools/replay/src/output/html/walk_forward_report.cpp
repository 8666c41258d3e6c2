// The report of a walk-forward: what a trader reads one for. The stitched
// out-of-sample result, its equity and drawdown; out of sample against in
// sample per day; the folds with the choice and its changes, and the
// windows skipped for want of prices.
#include <tarnvex/replay/writers.h>

#include <algorithm>

#include "analysis/sweep_grid.h"
#include "analysis/walk_forward.h"
#include "output/html/report_figures.h"
#include "output/html/report_page.h"
#include "output/ranking_text.h"
#include "util/json.h"
#include "util/time_format.h"

namespace tarnvex::replay {
namespace {

// Fold times are in seconds; dividing by this gives the days a window spans.
constexpr double kDay = 86400;

// The stitched statistics as a summary: it has no time in trade, and
// every order of it opened.
Summary StitchedSummary(const Statistics& s) {
  // Members not set below keep the defaults of Summary.
  Summary summary;
  summary.orders = s.orders;
  summary.wins = s.wins;
  summary.losses = s.losses;
  summary.flat = s.flat;
  summary.totalPoints = s.total;
  // An unset expectancy or largest loss becomes 0 here. WriteHtml passes the statistics along with
  // this summary, and those still tell unset from zero.
  summary.averagePoints = s.expectancy.value_or(0);
  summary.largestLoss = s.largestLoss.value_or(0);
  return summary;
}

// {"orders", "total", "perDay", "figure" (the ranking's, as the text table
// writes it), "drawdown"}
std::string WindowObject(const WindowResult& window, double days, RankBy by) {
  // The days must be above zero for a rate to exist: 30 points over 20 days give 1.5 a day, while
  // a division by zero is not finite and comes out as null. The ranking figure is quoted text and
  // not a number, so it can't be calculated with as it stands.
  return "{\"orders\":" + Count(window.summary.orders) +
         ",\"total\":" + Number(window.summary.totalPoints) +
         ",\"perDay\":" + Number(window.summary.totalPoints / days) +
         ",\"figure\":" + ScriptText(RankFigureText(by, window.figure)) +
         ",\"drawdown\":" + Number(window.statistics.maxDrawdown.points) + "}";
}

// Appends one fold as a whole object. The index counts from 0 and is shown from 1, so folds[0] is
// fold 1.
void AppendFold(std::string& out, const WalkForwardResult& result, std::size_t f) {
  const FoldResult& fold = result.folds[f];
  const Fold& w = fold.fold;
  out += "{\"fold\":" + Count(f + 1) + ",\"trainFrom\":" + Number(w.trainFrom) +
         ",\"trainTo\":" + Number(w.trainTo) + ",\"testFrom\":" + Number(w.testFrom) +
         ",\"testTo\":" + Number(w.testTo) +
         ",\"trainText\":" + ScriptText(WindowText(w.trainFrom, w.trainTo)) +
         ",\"testText\":" + ScriptText(WindowText(w.testFrom, w.testTo)) + ",\"skipped\":" +
         (fold.Skipped() ? ScriptText(SkippedReason(fold)) : std::string("null")) +
         ",\"settings\":";
  // A fold without a choice ends here with null settings. Its "inSample", "outOfSample", "rank"
  // and "changed" members are then absent, not null, so a reader must test "settings" first.
  if (!fold.chosen) {
    out += "null}";
    return;
  }
  out += '[';
  JsonList values(out);
  // The choice is an index into the combinations. Only the values are written, without names; the
  // names stand once in "axes".
  for (const double value : CombinationValues(result.axes, result.combinations[*fold.chosen])) {
    values.Next() += Number(value);
  }
  const RankBy by = result.ranking.by;
  // Days are the plain length of the window, with no allowance for days without prices: 2592000
  // seconds count as 30 days.
  out += "],\"inSample\":" + WindowObject(fold.inSample, (w.trainTo - w.trainFrom) / kDay, by) +
         ",\"outOfSample\":" + WindowObject(fold.outOfSample, (w.testTo - w.testFrom) / kDay, by) +
         ",\"rank\":" + Count(fold.outOfSampleRank) +
         ",\"changed\":" + (fold.changed ? "true" : "false") + "}";
}

}  // namespace

// Builds the data as one string, from the shared head through the request, axes, folds and
// stitched result to the equity rows, and only then writes the page. Nothing reaches the stream
// before the data is complete.
void WriteHtml(std::ostream& out, const WalkForwardResult& result, const HeatmapAxes& /*heatmap*/) {
  const RunContext& context = result.context;
  const WalkForwardRequest& request = result.request;
  std::string json;
  AppendHead(json, context, "walkForward");
  // Starts with a comma because AppendHead leaves its object open after the last member.
  json += R"(,"walkForward":{"train":)" + ScriptText(request.train.text) +
          ",\"test\":" + ScriptText(request.test.text) +
          ",\"step\":" + ScriptText(request.step.text) +
          ",\"anchored\":" + (request.anchored ? "true" : "false") +
          ",\"rankedBy\":" + ScriptText(RankByName(result.ranking.by)) +
          ",\"rankTitle\":" + ScriptText(RankByTitle(result.ranking.by)) +
          ",\"minOrders\":" + Count(result.ranking.minOrders) +
          ",\"combinations\":" + Count(result.combinations.size()) + ",\"paths\":[";
  {
    // Each list has a block of its own, so it is gone before the text that closes its bracket is
    // appended.
    JsonList paths(json);
    for (const Path path : result.layout.paths) {
      paths.Next() += ScriptText(PathName(path));
    }
  }
  json += "],\"axes\":[";
  AppendAxes(json, result.axes);
  json += "],\"folds\":[";
  {
    JsonList list(json);
    for (std::size_t f = 0; f < result.folds.size(); ++f) {
      AppendFold(list.Next(), result, f);
    }
  }
  // An optional is true when it holds a value, so a fold that chose combination 0 is counted too.
  const auto chosen = static_cast<std::size_t>(std::count_if(
      result.folds.begin(), result.folds.end(), [](const FoldResult& f) { return f.chosen; }));
  // The stitched statistics serve twice: reshaped as a summary for the basic figures, and as they
  // are for the rest. The money figures are added only if the context has a point value.
  json += "],\"stitched\":" +
          SummaryObject(StitchedSummary(result.stitched), result.stitched, context.money) +
          ",\"inSampleTotal\":" + Number(result.inSampleTotal) +
          ",\"inSamplePerDay\":" + JsonFigure(result.inSamplePerDay) +
          ",\"outOfSamplePerDay\":" + JsonFigure(result.outOfSamplePerDay) +
          ",\"efficiency\":" + JsonFigure(result.efficiency) +
          ",\"trainingDays\":" + Number(result.trainDays) +
          ",\"testDays\":" + Number(result.testDays) + ",\"changes\":" + Count(result.changes) +
          ",\"chosen\":" + Count(chosen) + ",\"equity\":[";
  {
    // [time, fold, order, profit, cumulative, drawdown], fold and order
    // counted from 1, by closing time.
    JsonList list(json);
    // Rows are arrays without keys, so the page knows each value by its place; a change of order
    // here needs the same change in the page's script.
    for (const EquityRow& row : result.equity) {
      list.Next() += "[" + Number(row.time) + "," + Count(row.fold + 1) + "," +
                     Count(row.order + 1) + "," + Number(row.profit) + "," +
                     Number(row.cumulative) + "," + Number(row.drawdown) + "]";
    }
  }
  // Closes the equity list, then the walkForward object, then the object AppendHead opened.
  json += "]}}";
  WritePage(out, "tarnvex-replay walk-forward: " + context.pricesFile, json);
}

}  // namespace tarnvex::replay
