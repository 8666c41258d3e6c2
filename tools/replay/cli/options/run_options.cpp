#include "cli/options/run_options.h"

#include <tarnvex/replay/options.h>

#include <string>

#include "cli/signals.h"

namespace tarnvex::replay::cli {

void AddJobs(CLI::App& app, long long& jobs) { app.add_option("--jobs", jobs, OptionHelp("jobs")); }

void RunOptions::Add(CLI::App& app) {
  prices.Add(app, /*withPaths=*/true);
  settings.Add(app, /*withSweeps=*/true);
  orders.Add(app);
  outputs.Add(app);
  broker.Add(app);
  sweep.Add(app);
  AddJobs(app, jobs);
  app.add_flag("--no-progress", noProgress, "never draw a progress bar");
  settings.AddOverrides(app);
}

RequestBuilder RunOptions::Check(bool needsOrders) const {
  RequestBuilder builder;
  prices.Feed(builder);
  outputs.Check();
  builder.Set("jobs", std::to_string(jobs));
  outputs.Set().Check(Inputs());
  settings.Feed(builder);
  orders.Feed(builder);
  sweep.Feed(builder);
  broker.Feed(builder);
  builder.Check(/*forInspect=*/!needsOrders);
  return builder;
}

std::vector<NamedFile> RunOptions::Inputs() const {
  std::vector<NamedFile> inputs = {{"the price file", prices.prices}};
  if (!settings.file.empty()) {
    inputs.push_back({"the settings file", settings.file});
  }
  if (!orders.file.empty()) {
    inputs.push_back({"the orders file", orders.file});
  }
  return inputs;
}

Request RunOptions::Build(const RequestBuilder& builder) {
  Request request = builder.Build();
  request.stop = StopToken();
  return request;
}

}  // namespace tarnvex::replay::cli
