#include <tarnvex/replay/vocabulary.h>

namespace tarnvex::replay {

const char* PathName(Path path) {
  switch (path) {
    case Path::Ohlc:
      return "ohlc";
    case Path::Olhc:
      return "olhc";
    case Path::Pessimistic:
      return "pessimistic";
    case Path::Optimistic:
      return "optimistic";
    case Path::Close:
      return "close";
  }
  return "?";
}

std::optional<Path> FindPath(const std::string& name) {
  for (const Path path : kAllPaths) {
    if (name == PathName(path)) {
      return path;
    }
  }
  return std::nullopt;
}

const char* PeriodName(Period period) {
  switch (period) {
    case Period::Day:
      return "day";
    case Period::Week:
      return "week";
    case Period::Month:
      return "month";
  }
  return "?";
}

std::optional<Period> FindPeriod(const std::string& name) {
  for (const Period period : {Period::Day, Period::Week, Period::Month}) {
    if (name == PeriodName(period)) {
      return period;
    }
  }
  return std::nullopt;
}

}  // namespace tarnvex::replay
