/*
 * Joins the option groups into one command line, one round of checks and one Request. The order is
 * Add, parsing, Check, then Build: Check returns the swept axes, which the caller passes on to
 * Build.
 */
#include "cli/options/run_options.h"

#include "cli/signals.h"

namespace tarnvex::replay::cli {

void AddJobs(CLI::App& app, long long& jobs) {
  app.add_option("--jobs", jobs,
                 "threads that parse the price file and run a sweep (default: one per core)");
}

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

std::vector<SweepAxis> RunOptions::Check(bool needsOrders) const {
  prices.Check();
  outputs.Check();
  CheckJobs(jobs);
  // Compares the outputs with the inputs by name, before Build reads the settings and orders
  // files.
  outputs.Set().Check(Inputs());
  std::vector<SweepAxis> axes = settings.Axes(sweep.Random());
  if (needsOrders) {
    orders.Check();
  }
  // No axes means no sweep, and the options that need one are then refused.
  sweep.Check(!axes.empty());
  broker.Check();
  return axes;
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

Request RunOptions::Build(std::vector<SweepAxis> axes) const {
  Request request;
  prices.Fill(request);
  // Must come before the move below, since it reads the axes to give swept settings a value.
  request.settings = settings.Build(axes);
  request.axes = std::move(axes);
  request.orders = orders.Build();
  broker.Fill(request);
  sweep.Fill(request);
  request.jobs = static_cast<unsigned>(jobs);
  request.stop = StopToken();
  return request;
}

}  // namespace tarnvex::replay::cli
