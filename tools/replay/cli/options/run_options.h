// Every option of a replay, a sweep and a walk-forward: one command line,
// whose mode --sweep and --walk-forward choose.
#pragma once

#include <tarnvex/replay/options.h>
#include <tarnvex/replay/request.h>

#include <CLI/CLI.hpp>
#include <vector>

#include "cli/options/broker_options.h"
#include "cli/options/orders_options.h"
#include "cli/options/output_options.h"
#include "cli/options/price_file_options.h"
#include "cli/options/settings_options.h"
#include "cli/options/sweep_options.h"

namespace tarnvex::replay::cli {

struct RunOptions {
  PriceFileOptions prices;
  SettingsOptions settings;
  OrdersOptions orders;
  BrokerOptions broker;
  SweepOptions sweep;
  OutputOptions outputs;
  long long jobs = 0;
  bool noProgress = false;

  void Add(CLI::App& app);
  // Every group's options handed to the builder, which checks each and
  // those between them, before any file is opened. inspect needs no
  // orders, but checks them when they are given.
  [[nodiscard]] RequestBuilder Check(bool needsOrders = true) const;
  // The files the run reads, for the outputs to be checked against.
  [[nodiscard]] std::vector<NamedFile> Inputs() const;
  // The request: reads the settings and orders files.
  [[nodiscard]] static Request Build(const RequestBuilder& builder);
};

// --jobs: threads of the pool.
void AddJobs(CLI::App& app, long long& jobs);

}  // namespace tarnvex::replay::cli
