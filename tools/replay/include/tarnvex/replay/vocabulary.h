// The words every part of the public interface shares: the paths through a
// bar, the periods of a breakdown, and the engine's time, with the names
// that every front shows and reads back.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

namespace tarnvex::replay {

// The paths between a bar's prices a trader chooses between; each names,
// for a buy and for a sell, the order in which a bar's prices are seen.
enum class Path { Ohlc, Olhc, Pessimistic, Optimistic, Close };
inline constexpr Path kAllPaths[] = {Path::Ohlc, Path::Olhc, Path::Pessimistic, Path::Optimistic,
                                     Path::Close};
// "ohlc", "olhc", "pessimistic", "optimistic", "close"; FindPath reads
// them back.
const char* PathName(Path path);
std::optional<Path> FindPath(const std::string& name);

// The periods of a breakdown, in the UTC calendar (weeks start on Monday).
enum class Period { Day, Week, Month };
// "day", "week", "month"; FindPeriod reads them back.
const char* PeriodName(Period period);
std::optional<Period> FindPeriod(const std::string& name);

// Every time inside the engine is a double: seconds since 1970-01-01
// 00:00:00 UTC, fractions allowed. The engine's time of a time in
// nanoseconds since 1970 UTC: the same seconds that an ISO 8601 time of
// that instant reads as (the minute's seconds plus the seconds within the
// minute), for prices and orders held in memory alike.
double TimeOfNanoseconds(std::int64_t nanoseconds);

// The first and last second that SafeMode's 32-bit clock can hold.
inline constexpr double kEarliestTime = -2147483648.0;
inline constexpr double kLatestTime = 2147483647.0;

}  // namespace tarnvex::replay
