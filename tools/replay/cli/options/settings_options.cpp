/*
 * Collects settings from a TOML file, from one option per setting and from sweeps, and merges them
 * into one Settings. Axes parses the sweeps and also checks the overrides, so it belongs before
 * Build, which takes the axes it returned.
 */
#include "cli/options/settings_options.h"

#include <tarnvex/replay/errors.h>

#include "analysis/sweep_grid.h"
#include "util/text.h"

namespace tarnvex::replay::cli {

void SettingsOptions::Add(CLI::App& app, bool withSweeps) {
  app.add_option("-s,--settings", file, "TOML file setting every switch and setting by its name");
  if (withSweeps) {
    app.add_option("--sweep", sweeps,
                   "replay every combination: NAME=V1,V2,... or NAME=FROM:TO:STEP (repeatable)")
        ->multi_option_policy(CLI::MultiOptionPolicy::TakeAll);
  }
}

void SettingsOptions::AddOverrides(CLI::App& app) {
  for (const SettingInfo& setting : AllSettings()) {
    // The callback runs only for an option that was given, so presence in overrides means "typed",
    // and a typed 0 differs from no value. It captures this, so the object must not move before
    // parsing ends.
    app.add_option_function<double>(
           std::string("--") + setting.name,
           [this, name = std::string(setting.name)](double value) { overrides[name] = value; },
           setting.help)
        ->group("Settings (override the settings file)");
  }
}

std::vector<SweepAxis> SettingsOptions::Axes(bool random) const {
  std::vector<SweepAxis> axes;
  for (const std::string& request : sweeps) {
    axes.push_back(ParseSweepAxis(request));
    // Compares the newest axis with those before it, so a repeat is reported with the text of the
    // later --sweep.
    for (std::size_t a = 0; a + 1 < axes.size(); ++a) {
      if (axes[a].setting == axes.back().setting) {
        throw UsageError("--sweep " + QuoteInput(request) + ": " + axes.back().setting->name +
                         " is swept twice");
      }
    }
  }
  // A grid is replayed whole; draws may come from a far larger one.
  if (random) {
    // Both results are dropped; the calls are made for their checks.
    GridSize(axes);
  } else {
    CountCombinations(axes);
  }
  // The command line's settings are usage, checked here too.
  for (const auto& [name, value] : overrides) {
    const std::string problem = CheckSettingValue(*FindSetting(name), value);
    if (!problem.empty()) {
      throw UsageError(std::string("--").append(name).append(": ").append(problem));
    }
  }
  return axes;
}

Settings SettingsOptions::Build(const std::vector<SweepAxis>& axes) const {
  SettingsBuilder builder;
  if (!file.empty()) {
    builder.LoadToml(file);
  }
  // The order sets the precedence: file, then command line, then a sweep's first value where
  // nothing else is set. With a sweep over 1,2 and 5 in the file, the base value stays 5; without
  // the file's value it is 1.
  for (const auto& [name, value] : overrides) {
    builder.Set(*FindSetting(name), value, "--" + name);
  }
  // A swept setting needs no other value.
  for (const SweepAxis& axis : axes) {
    if (!builder.IsSet(*axis.setting)) {
      builder.Set(*axis.setting, axis.values.front(), "--sweep");
    }
  }
  if (file.empty()) {
    try {
      return builder.Finish();
    } catch (const InputError& error) {
      throw UsageError(error.message());
    }
  }
  return builder.Finish();
}

// A PointSize on the command line is returned without opening the file. LoadToml stands outside
// the try, so its errors reach the caller, while an InputError from Finish gives 0.
double SettingsOptions::PointSize() const {
  if (const auto given = overrides.find("PointSize"); given != overrides.end()) {
    return given->second;
  }
  if (file.empty()) {
    return 0;
  }
  SettingsBuilder builder;
  builder.LoadToml(file);
  try {
    return builder.Finish().params[tarnvex::PointSize];
  } catch (const InputError&) {
    return 0;
  }
}

}  // namespace tarnvex::replay::cli
