#include <fcntl.h>
#include <sys/stat.h>
#include <tarnvex/replay/errors.h>
#include <tarnvex/replay/settings.h>
#include <toml++/toml.h>
#include <unistd.h>

#include <cerrno>
#include <cmath>
#include <cstring>

#include "util/text.h"

namespace tarnvex::replay {
namespace {

// Flags and params number their slots separately, so params are shifted past the flags to share
// one array: flag slot 2 stays at 2, param slot 2 lands at ModeFlagsLength + 2.
std::size_t IndexOf(const SettingInfo& setting) {
  return static_cast<std::size_t>(
      setting.isFlag ? setting.slot : static_cast<int>(ModeFlagsLength) + setting.slot);
}

}  // namespace

// Built on the first call and kept until the program ends, so pointers to its entries stay valid.
// Its order is also the order of names in error messages.
const std::vector<SettingInfo>& AllSettings() {
  static const std::vector<SettingInfo> settings = {
      {"UseFibonacci", true, UseFibonacci,
       "switch: the Fibonacci ladder instead of the step ladder"},
      {"UseTrailing", true, UseTrailing, "switch: the step ladder may trail the price"},
      {"UseStealth", true, UseStealth, "switch: StealthMode protects losing orders"},
      {"UseSafe", true, UseSafe, "switch: SafeMode closes orders open too long"},
      {"StepPoints", false, StepPoints, "step of the step ladder, points"},
      {"TrailAfterSteps", false, TrailAfterSteps, "whole steps to exceed before trailing"},
      {"MaxLossPoints", false, MaxLossPoints, "loss at which StealthMode closes, points"},
      {"TakeProfitPoints", false, TakeProfitPoints, "distance of the initial take profit, points"},
      {"StopLossPoints", false, StopLossPoints, "distance of the initial stop loss, points"},
      {"StallExitHours", false, StallExitHours, "age of SafeMode's stall exit, hours"},
      {"LossExitHours", false, LossExitHours, "age of SafeMode's loss exit, hours"},
      {"LossExitPoints", false, LossExitPoints, "loss allowance of the loss exit, points"},
      {"PointSize", false, PointSize, "price value of one point"},
      {"StopGapPoints", false, StopGapPoints, "gap between the exit price and a new stop, points"},
  };
  return settings;
}

// Exact match on the name; null when there is none. The pointer refers to the shared table and is
// not the caller's to free.
const SettingInfo* FindSetting(std::string_view name) {
  for (const SettingInfo& setting : AllSettings()) {
    if (name == setting.name) {
      return &setting;
    }
  }
  return nullptr;
}

std::string KnownSettingNames() {
  std::string names;
  for (const SettingInfo& setting : AllSettings()) {
    names += (names.empty() ? "" : ", ") + std::string(setting.name);
  }
  return names;
}

// Returns the problem as text, or an empty string when the value is fine, so each caller can add
// its own position to the error.
std::string CheckSettingValue(const SettingInfo& setting, double value) {
  if (!std::isfinite(value)) {
    return std::string(setting.name) + " must be a finite number";
  }
  // The range is that of int32_t, which ApplySetting casts to. 2 passes and counts as on, 0.5
  // fails because its floor is 0.
  if (setting.isFlag &&
      (value != std::floor(value) || value < -2147483648.0 || value > 2147483647.0)) {
    return std::string(setting.name) +
           " is a switch: true, false or a whole number (0 is off, any other is on)";
  }
  // The slot alone does not identify PointSize, since a flag may have the same number; hence the
  // isFlag test.
  if (setting.slot == PointSize && !setting.isFlag && !(value > 0)) {
    return "PointSize must be above zero";
  }
  return {};
}

// Expects a value that CheckSettingValue has passed: for a flag the cast is only defined within
// the int32_t range.
void ApplySetting(Settings& settings, const SettingInfo& setting, double value) {
  if (setting.isFlag) {
    settings.flags[setting.slot] = static_cast<int32_t>(value);
  } else {
    settings.params[setting.slot] = value;
  }
}

double ReadSetting(const Settings& settings, const SettingInfo& setting) {
  return setting.isFlag ? static_cast<double>(settings.flags[setting.slot])
                        : settings.params[setting.slot];
}

void SettingsBuilder::LoadToml(const std::string& path) {
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) {
    throw InputError(path, 0, 0,
                     std::string("cannot open the settings file: ") + std::strerror(errno));
  }
  struct stat info {};
  // Opening a folder for reading succeeds and only the read would fail, so it is caught here for a
  // clearer message. If fstat itself fails, the read decides.
  if (::fstat(fd, &info) == 0 && S_ISDIR(info.st_mode)) {
    ::close(fd);
    throw InputError(path, 0, 0, "is a folder, not a settings file");
  }
  std::string text;
  char buffer[65536];
  for (;;) {
    const ssize_t got = ::read(fd, buffer, sizeof buffer);
    // A signal interrupted the read before any data came; try again.
    if (got < 0 && errno == EINTR) {
      continue;
    }
    if (got < 0) {
      // Saved first, because close may overwrite errno.
      const int error = errno;
      ::close(fd);
      throw InputError(path, 0, 0,
                       std::string("cannot read the settings file: ") + std::strerror(error));
    }
    if (got == 0) {
      break;
    }
    text.append(buffer, static_cast<std::size_t>(got));
    // Checked after each chunk, so memory stays bounded even when the input has no known size.
    // Exactly 16 MiB still passes.
    if (text.size() > (std::size_t{16} << 20)) {
      ::close(fd);
      throw InputError(path, 0, 0, "is larger than 16 MiB: not a settings file");
    }
  }
  ::close(fd);
  LoadTomlText(text, path);
}

void SettingsBuilder::LoadTomlText(std::string_view text, const std::string& name) {
  file_ = name;
  endLine_ = 1;
  for (char c : text) {
    endLine_ += c == '\n' ? 1 : 0;
  }
  toml::table table;
  try {
    table = toml::parse(text, name);
  } catch (const toml::parse_error& error) {
    throw InputError(name, error.source().begin.line, error.source().begin.column,
                     std::string(error.description()));
  }
  for (const auto& [key, node] : table) {
    const SettingInfo* setting = FindSetting(key.str());
    // Unknown names are reported at the key, or at its value if the key carries no position.
    const auto& where = key.source().begin.line > 0 ? key.source() : node.source();
    if (setting == nullptr) {
      throw InputError(name, where.begin.line, where.begin.column,
                       "unknown setting " + QuoteInput(key.str()) +
                           "; the settings are: " + KnownSettingNames());
    }
    double value = 0;
    // The node's TOML type decides: true and false are for switches only, while a number goes on
    // to CheckSettingValue, so a switch may also be written as 1 or 1.0.
    if (const auto* flag = node.as_boolean()) {
      if (!setting->isFlag) {
        throw InputError(name, node.source().begin.line, node.source().begin.column,
                         std::string(setting->name) + " takes a number, not true or false");
      }
      value = flag->get() ? 1 : 0;
    } else if (const auto* whole = node.as_integer()) {
      value = static_cast<double>(whole->get());
    } else if (const auto* number = node.as_floating_point()) {
      value = number->get();
    } else {
      throw InputError(
          name, node.source().begin.line, node.source().begin.column,
          std::string(setting->name) +
              (setting->isFlag ? " takes true, false or a whole number" : " takes a number"));
    }
    const std::string problem = CheckSettingValue(*setting, value);
    if (!problem.empty()) {
      throw InputError(name, node.source().begin.line, node.source().begin.column, problem);
    }
    values_[IndexOf(*setting)] = value;
  }
}

// For values from outside the file; origin takes the place of the file name in an error, with no
// line or column. A value that fails leaves the earlier one in place.
void SettingsBuilder::Set(const SettingInfo& setting, double value, const std::string& origin) {
  const std::string problem = CheckSettingValue(setting, value);
  if (!problem.empty()) {
    throw InputError(origin, 0, 0, problem);
  }
  values_[IndexOf(setting)] = value;
}

bool SettingsBuilder::IsSet(const SettingInfo& setting) const {
  return values_[IndexOf(setting)].has_value();
}

Settings SettingsBuilder::Finish() const {
  Settings settings;
  std::string missing;
  for (const SettingInfo& setting : AllSettings()) {
    const auto& value = values_[IndexOf(setting)];
    if (value) {
      ApplySetting(settings, setting, *value);
    } else {
      missing += (missing.empty() ? "" : ", ") + std::string(setting.name);
    }
  }
  if (!missing.empty()) {
    const std::string message = "missing setting" +
                                std::string(missing.find(',') != std::string::npos ? "s " : " ") +
                                missing +
                                ": every switch and setting must be given, in the settings "
                                "file or as " +
                                MarkOption("NAME", "VALUE");
    if (file_.empty()) {
      throw InputError("command line", 0, 0, message);
    }
    throw InputError(file_, endLine_, 1, message);
  }
  return settings;
}

}  // namespace tarnvex::replay
