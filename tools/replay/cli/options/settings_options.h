// The settings: a TOML file, each setting on the command line, and the
// swept ones.
#pragma once

#include <tarnvex/replay/options.h>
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
  // Hands the settings file's name, the swept settings and the settings
  // given to the builder, which checks each; opens no file.
  void Feed(RequestBuilder& builder) const;
};

}  // namespace tarnvex::replay::cli
