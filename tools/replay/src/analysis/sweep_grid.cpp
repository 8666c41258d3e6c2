#include "analysis/sweep_grid.h"

#include <fast_float/fast_float.h>
#include <tarnvex/replay/errors.h>

#include <algorithm>
#include <charconv>
#include <cmath>
#include <unordered_set>

#include "util/numbers.h"
#include "util/text.h"

namespace tarnvex::replay {
namespace {

// Strips spaces and tabs, no other whitespace. Text of nothing else gives an empty string, which
// the callers then refuse as a missing value.
std::string Trim(const std::string& text) {
  const auto first = text.find_first_not_of(" \t");
  const auto last = text.find_last_not_of(" \t");
  return first == std::string::npos ? std::string() : text.substr(first, last - first + 1);
}

double ParseValue(const SettingInfo& setting, const std::string& text, const std::string& request) {
  if (setting.isFlag && (text == "true" || text == "false")) {
    return text == "true" ? 1 : 0;
  }
  double value = 0;
  const char* end = text.data() + text.size();
  const auto result = fast_float::from_chars(text.data(), end, value);
  if (text.empty() || result.ec != std::errc() || result.ptr != end) {
    throw UsageError(UsageError::Mark("sweep") + " " + QuoteInput(request) + ": " +
                     QuoteInput(text) + " is not a number");
  }
  const std::string problem = CheckSettingValue(setting, value);
  if (!problem.empty()) {
    throw UsageError(UsageError::Mark("sweep") + " " + QuoteInput(request) + ": " + problem +
                     " (not " + text + ")");
  }
  return value;
}

// The decimals a number is written with: 2 for 0.25, and for an exponent
// those of the mantissa less the exponent (1 for 1e-1, 4 for 2.5e-3).
int Decimals(const std::string& text) {
  const auto exponent = text.find_first_of("eE");
  // With no exponent the position is npos, and substr then takes the whole text.
  const std::string mantissa = text.substr(0, exponent);
  const auto dot = mantissa.find('.');
  int decimals = dot == std::string::npos ? 0 : static_cast<int>(mantissa.size() - dot - 1);
  if (exponent != std::string::npos) {
    const std::string power = text.substr(exponent + 1);
    int shift = 0;
    // std::from_chars accepts a minus sign but no plus, so a plus is stepped over first.
    const auto result = std::from_chars(power.data() + (power.starts_with('+') ? 1 : 0),
                                        power.data() + power.size(), shift);
    if (result.ec == std::errc()) {
      // A positive exponent can use up all the decimals: 2.5e3 gives 1 - 3, held at 0. The upper
      // bound of 300 keeps the power of ten taken from this finite in a double.
      decimals = std::clamp(decimals - shift, 0, 300);
    }
  }
  return decimals;
}

// The splitmix64 generator: a fixed sequence of 64-bit numbers from a
// seed, the same on every machine and with every standard library.
class SplitMix64 {
 public:
  explicit SplitMix64(std::uint64_t seed) : state_(seed) {}
  std::uint64_t Next() {
    // These steps rely on unsigned arithmetic wrapping at 64 bits. Changing a constant or a shift
    // changes which combinations a given seed draws.
    state_ += 0x9e3779b97f4a7c15U;
    std::uint64_t z = state_;
    z = (z ^ (z >> 30U)) * 0xbf58476d1ce4e5b9U;
    z = (z ^ (z >> 27U)) * 0x94d049bb133111ebU;
    return z ^ (z >> 31U);
  }
  // A number below n, each equally likely: the draws below 2^64 mod n are
  // thrown back, so that those left are a whole number of runs of n.
  std::uint64_t Below(std::uint64_t n) {
    // 2^64 itself does not fit, but 0 - n wraps to 2^64 - n, which has the same remainder. For n =
    // 10 the rest is 6, so draws 0 to 5 are thrown back. n must not be zero.
    const std::uint64_t rest = (0 - n) % n;
    for (;;) {
      const std::uint64_t draw = Next();
      if (draw >= rest) {
        return draw % n;
      }
    }
  }

 private:
  std::uint64_t state_;
};

}  // namespace

SweepAxis ParseSweepAxis(const std::string& request) {
  const auto equals = request.find('=');
  if (equals == std::string::npos) {
    throw UsageError(UsageError::Mark("sweep") + " " + QuoteInput(request) +
                     ": expected NAME=V1,V2,... or NAME=FROM:TO:STEP");
  }
  const std::string name = Trim(request.substr(0, equals));
  const std::string list = Trim(request.substr(equals + 1));
  SweepAxis axis{FindSetting(name), {}, {}};
  if (axis.setting == nullptr) {
    throw UsageError(UsageError::Mark("sweep") + " " + QuoteInput(request) + ": unknown setting " +
                     QuoteInput(name) + "; the settings are: " + KnownSettingNames());
  }
  if (list.empty()) {
    throw UsageError(UsageError::Mark("sweep") + " " + QuoteInput(request) + ": no values");
  }
  if (list.find(':') != std::string::npos) {
    std::vector<std::string> parts;
    std::size_t start = 0;
    for (;;) {
      const auto colon = list.find(':', start);
      parts.push_back(Trim(list.substr(start, colon - start)));
      if (colon == std::string::npos) {
        break;
      }
      start = colon + 1;
    }
    if (parts.size() != 3) {
      throw UsageError(UsageError::Mark("sweep") + " " + QuoteInput(request) +
                       ": a range is FROM:TO:STEP");
    }
    const double from = ParseValue(*axis.setting, parts[0], request);
    const double to = ParseValue(*axis.setting, parts[1], request);
    double step = 0;
    {
      const char* end = parts[2].data() + parts[2].size();
      const auto result = fast_float::from_chars(parts[2].data(), end, step);
      if (parts[2].empty() || result.ec != std::errc() || result.ptr != end ||
          !std::isfinite(step)) {
        throw UsageError(UsageError::Mark("sweep") + " " + QuoteInput(request) + ": the step " +
                         QuoteInput(parts[2]) + " is not a number");
      }
    }
    if (step == 0) {
      throw UsageError(UsageError::Mark("sweep") + " " + QuoteInput(request) +
                       ": a step of zero never gets from " + parts[0] + " to " + parts[1]);
    }
    if ((to - from) / step < 0) {
      throw UsageError(UsageError::Mark("sweep") + " " + QuoteInput(request) +
                       ": the range is empty (a step of " + parts[2] + " never gets from " +
                       parts[0] + " to " + parts[1] + ")");
    }
    const double count = std::floor((to - from) / step + 1e-9) + 1;
    if (count > static_cast<double>(kMostCombinations)) {
      throw UsageError(UsageError::Mark("sweep") + " " + QuoteInput(request) + ": more than " +
                       std::to_string(kMostCombinations) + " values");
    }
    // Values are worked out as FROM + i * STEP and rounded to the decimals
    // the request writes, so 0.1:0.3:0.1 gives 0.1, 0.2 and 0.3.
    const int decimals = std::max({Decimals(parts[0]), Decimals(parts[1]), Decimals(parts[2])});
    const double scale = std::pow(10.0, decimals);
    for (std::size_t i = 0; i < static_cast<std::size_t>(count); ++i) {
      double value = from + static_cast<double>(i) * step;
      const double rounded = std::round(value * scale) / scale;
      value = std::isfinite(rounded) ? rounded : value;
      const std::string problem = CheckSettingValue(*axis.setting, value);
      if (!problem.empty()) {
        throw UsageError(
            (UsageError::Mark("sweep") + " " + QuoteInput(request) + ": ").append(problem));
      }
      axis.values.push_back(value);
    }
  } else {
    std::size_t start = 0;
    for (;;) {
      const auto comma = list.find(',', start);
      const std::string text = Trim(list.substr(start, comma - start));
      if (text.empty()) {
        throw UsageError(UsageError::Mark("sweep") + " " + QuoteInput(request) +
                         ": an empty value in the list");
      }
      axis.values.push_back(ParseValue(*axis.setting, text, request));
      if (comma == std::string::npos) {
        break;
      }
      start = comma + 1;
    }
  }
  for (double value : axis.values) {
    axis.texts.push_back(Exact(value));
  }
  return axis;
}

std::size_t CountCombinations(const std::vector<SweepAxis>& axes) {
  std::size_t combinations = 1;
  for (const SweepAxis& axis : axes) {
    // Checking after each factor stops the product early, before further axes could make it wrap.
    // No axes at all count as one combination.
    combinations *= axis.values.size();
    if (combinations > kMostCombinations) {
      throw UsageError("the sweep has more than " + std::to_string(kMostCombinations) +
                       " combinations");
    }
  }
  return combinations;
}

std::uint64_t GridSize(const std::vector<SweepAxis>& axes) {
  std::uint64_t grid = 1;
  for (const SweepAxis& axis : axes) {
    // Dividing the limit asks whether the product would pass it without computing a product that
    // might wrap. With a limit of 10, a grid of 4 and 3 more values, 4 > 10 / 3 = 3 refuses the
    // 12.
    if (grid > kMostGrid / axis.values.size()) {
      throw UsageError("the swept values have more than " + std::to_string(kMostGrid) +
                       " combinations, too many even to draw from");
    }
    grid *= axis.values.size();
  }
  return grid;
}

std::vector<double> CombinationValues(const std::vector<SweepAxis>& axes,
                                      std::uint64_t combination) {
  std::vector<double> values(axes.size());
  std::uint64_t rest = combination;
  // Peels digits off from the last axis. With axes of 2 and 3 values, combination 4 gives 4 % 3 =
  // 1 and then 1 % 2 = 1: the second value of both.
  for (std::size_t a = axes.size(); a-- > 0;) {
    const std::uint64_t n = axes[a].values.size();
    values[a] = axes[a].values[static_cast<std::size_t>(rest % n)];
    rest /= n;
  }
  return values;
}

Settings CombinationSettings(const Settings& base, const std::vector<SweepAxis>& axes,
                             std::uint64_t combination) {
  const std::vector<double> values = CombinationValues(axes, combination);
  Settings settings = base;
  for (std::size_t a = 0; a < axes.size(); ++a) {
    ApplySetting(settings, *axes[a].setting, values[a]);
  }
  return settings;
}

std::vector<std::uint64_t> AllCombinations(std::uint64_t grid) {
  std::vector<std::uint64_t> all(static_cast<std::size_t>(grid));
  for (std::size_t c = 0; c < all.size(); ++c) {
    all[c] = c;
  }
  return all;
}

std::vector<std::uint64_t> DrawCombinations(std::uint64_t grid, std::uint64_t budget,
                                            std::uint64_t seed) {
  // Besides saving the draws, this guarantees that the loop below can end: it needs budget
  // different numbers out of the grid. It also keeps a grid of zero away from Below.
  if (budget >= grid) {
    return AllCombinations(grid);
  }
  SplitMix64 generator(seed);
  std::unordered_set<std::uint64_t> seen;
  std::vector<std::uint64_t> drawn;
  drawn.reserve(static_cast<std::size_t>(budget));
  while (drawn.size() < budget) {
    const std::uint64_t combination = generator.Below(grid);
    // insert reports false for a number already drawn, which is then drawn again instead of
    // counted.
    if (seen.insert(combination).second) {
      drawn.push_back(combination);
    }
  }
  // Walk-forward finds a combination's index by binary search, so the order of drawing must not
  // remain.
  std::sort(drawn.begin(), drawn.end());
  return drawn;
}

std::vector<std::uint64_t> SearchedCombinations(std::uint64_t grid, const Search& search) {
  if (!search.kept) {
    return search.random ? DrawCombinations(grid, search.budget, search.seed)
                         : AllCombinations(grid);
  }
  const std::vector<std::uint64_t>& kept = *search.kept;
  if (!search.random) {
    return kept;
  }
  // The draws are places in the kept list, which is ascending: so are they.
  std::vector<std::uint64_t> drawn = DrawCombinations(kept.size(), search.budget, search.seed);
  for (std::uint64_t& combination : drawn) {
    combination = kept[combination];
  }
  return drawn;
}

// k counts from 1 and parts must be at least 1, or the loop would not advance. Of 7 combinations,
// part 2 of 3 takes indexes 1 and 4; a part beyond the number of combinations is empty.
std::vector<std::uint64_t> ShareOf(const std::vector<std::uint64_t>& combinations, std::size_t k,
                                   std::size_t parts) {
  std::vector<std::uint64_t> share;
  for (std::size_t i = k - 1; i < combinations.size(); i += parts) {
    share.push_back(combinations[i]);
  }
  return share;
}
}  // namespace tarnvex::replay
