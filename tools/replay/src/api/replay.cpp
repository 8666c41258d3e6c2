// A replay: the orders played once through the prices, or once per path
// of a bar file.
#include <tarnvex/replay/replay.h>

#include "analysis/statistics.h"
#include "api/opened_prices.h"
#include "engine/engine.h"
#include "input/byte_source.h"
#include "input/orders_file.h"
#include "model/chart_recorder.h"

namespace tarnvex::replay {

ReplayResult Replay(const Request& request) {
  CheckRequest(request);
  OpenedPrices prices(request);
  const std::vector<Path> paths = ChosenPaths(request, prices.Kind());
  // Ticks are one replay; bars one per path.
  std::vector<ReplayRequest> requests;
  std::vector<std::string> labels;
  if (prices.Kind() == PriceKind::Bars) {
    for (const Path path : paths) {
      requests.push_back(ReplayRequest{request.settings, path});
      labels.emplace_back(PathName(path));
    }
  } else {
    requests.push_back(ReplayRequest{request.settings, Path::Ohlc});
    labels.emplace_back("ticks");
  }
  EngineOptions options = EngineOptionsFor(request, prices.Rows(), Stage::Replaying);
  const std::unique_ptr<ThreadPool> pool = StartPool(request.jobs);
  options.recordEvents = request.recordEvents;
  options.markedCurve = request.markedCurve;
  options.groups = GroupsFor(*pool, request.prices.InMemory());
  // With several paths the chart follows the first.
  std::unique_ptr<ChartRecorder> chart;
  if (request.chartOrders > 0) {
    chart = std::make_unique<ChartRecorder>(request.orders.size(), request.chartOrders);
    options.observer = chart.get();
  }
  std::vector<RunResult> runs = RunReplays(prices.Rows(), *pool, request.orders, requests, options);
  ReplayResult result;
  result.context = ContextOf(request, prices.Kind());
  prices.Note(result.context);
  for (std::size_t r = 0; r < runs.size(); ++r) {
    Statistics statistics = ComputeStatistics(runs[r]);
    CheckFiguresFit(statistics, request.broker, request.money);
    result.runs.push_back(Run{labels[r], std::move(runs[r]), std::move(statistics)});
  }
  if (chart) {
    result.chart = chart->Take();
  }
  return result;
}

std::vector<OrderRequest> ReadOrdersFile(const std::string& path) {
  return ReadOrders(path, OpenFile(path));
}

}  // namespace tarnvex::replay
