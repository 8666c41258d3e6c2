#include "cli/options/settings_options.h"

#include <tarnvex/replay/options.h>

namespace tarnvex::replay::cli {

void SettingsOptions::Add(CLI::App& app, bool withSweeps) {
  app.add_option("-s,--settings", file, OptionHelp("settings"));
  if (withSweeps) {
    app.add_option("--sweep", sweeps, OptionHelp("sweep"))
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

void SettingsOptions::Feed(RequestBuilder& builder) const {
  if (!file.empty()) {
    builder.Set("settings", file);
  }
  for (const std::string& sweep : sweeps) {
    builder.Set("sweep", sweep);
  }
  for (const auto& [name, value] : overrides) {
    builder.SetNumber(name, value);
  }
}

}  // namespace tarnvex::replay::cli
