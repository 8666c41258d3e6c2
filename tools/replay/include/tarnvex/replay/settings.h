// The host's settings: the four switches of ModeFlags and the ten used
// slots of TradeParams, named as the public header names them.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "tarnvex.h"

namespace tarnvex::replay {

struct Settings {
  int32_t flags[ModeFlagsLength] = {};
  double params[TradeParamsLength] = {};
};

struct SettingInfo {
  const char* name;
  bool isFlag;
  int slot;
  const char* help;
};

// Every setting the tool knows, switches first, in slot order.
const std::vector<SettingInfo>& AllSettings();
const SettingInfo* FindSetting(std::string_view name);
// "UseFibonacci, UseTrailing, ..."
std::string KnownSettingNames();

// Collects settings from a TOML file and the command line; the command line
// wins. Finish() demands that every setting is set.
class SettingsBuilder {
 public:
  // Throws InputError (file, line, column) on a syntax error, an unknown
  // key or a value of the wrong kind.
  void LoadToml(const std::string& path);
  void LoadTomlText(std::string_view text, const std::string& name);
  // origin names where the value came from in errors, e.g. "--StepPoints".
  void Set(const SettingInfo& setting, double value, const std::string& origin);
  [[nodiscard]] Settings Finish() const;
  [[nodiscard]] bool IsSet(const SettingInfo& setting) const;

 private:
  std::optional<double>
      values_[static_cast<int>(ModeFlagsLength) + static_cast<int>(TradeParamsLength)];
  std::string file_;
  std::size_t endLine_ = 1;
};

// Checks one value for a setting: a switch takes a whole number that fits
// 32 bits, a parameter any finite number, PointSize only one above zero.
// Returns an empty string when it fits, else what is wrong.
std::string CheckSettingValue(const SettingInfo& setting, double value);

// Writes the value into its slot.
void ApplySetting(Settings& settings, const SettingInfo& setting, double value);
double ReadSetting(const Settings& settings, const SettingInfo& setting);

}  // namespace tarnvex::replay
