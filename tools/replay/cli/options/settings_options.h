// The settings: a TOML file, each setting on the command line, and the
// swept ones.
#pragma once

#include <tarnvex/replay/request.h>
#include <tarnvex/replay/settings.h>

#include <CLI/CLI.hpp>
#include <map>
#include <string>
#include <vector>

namespace tarnvex::replay::cli {

struct SettingsOptions {
  std::string file;
  std::map<std::string, double> overrides;
  std::vector<std::string> sweeps;

  // withSweeps: a replay's --sweep too.
  void Add(CLI::App& app, bool withSweeps);
  // --NAME VALUE for every setting, in a group of their own.
  void AddOverrides(CLI::App& app);
  // The swept settings, checked: each known, valid values, none twice, a
  // grid small enough to replay (or to draw from, for a random search).
  [[nodiscard]] std::vector<SweepAxis> Axes(bool random) const;
  // The settings, every one set (a swept one takes its first value): a
  // file's problems are bad input, the command line's are usage.
  [[nodiscard]] Settings Build(const std::vector<SweepAxis>& axes) const;
  // The PointSize to compare the prices with, when the settings give one;
  // 0 otherwise (an incomplete settings file has nothing to compare).
  [[nodiscard]] double PointSize() const;
};

}  // namespace tarnvex::replay::cli
