// The clock a price file's times are written in, when it is not UTC: a
// fixed offset (--utc-offset) or a named zone of the system's tz database
// (--timezone), whose offset follows its daylight-saving rules.
#pragma once

#include <tarnvex/replay/errors.h>

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

namespace date {
class time_zone;
}

namespace tarnvex::replay {

// Offsets from UTC run from -14:00 to +14:00 (the date line's zones).
inline constexpr std::int64_t kLargestOffset = std::int64_t{14} * 3600;

enum class OffsetText { Read, BadForm, OutOfRange };
// An offset as times write it: a sign, two digits of hours, a colon and two
// of minutes ("+09:00", "-05:30"); without the colon too ("+0900") when
// colonOptional; within kLargestOffset, minutes below 60. Seconds east of
// UTC.
OffsetText ReadUtcOffset(std::string_view text, bool colonOptional, std::int64_t& seconds);

class LocalClock {
 public:
  // "+02:00", "-05:30": a sign, hours and minutes in two digits each.
  // Throws UsageError for any other form or an offset beyond ±14:00.
  static std::shared_ptr<const LocalClock> Offset(const std::string& text);
  // "Europe/Berlin", "America/New_York". Throws std::invalid_argument when
  // the tz database has no such zone.
  static std::shared_ptr<const LocalClock> Zone(const std::string& name);

  enum class Result { Unique, Ambiguous, Nonexistent };
  // A wall-clock time in whole seconds since 1970-01-01 00:00 of this
  // clock, to UTC. A local time that occurs twice (the clocks were put
  // back) is taken as its first occurrence, the earlier instant. A local
  // time that never occurs (the clocks were put forward over it) has no
  // answer. validFrom and validTo bound the local times around this one
  // that are sure to get the same offset, for callers that cache it.
  Result ToUtc(std::int64_t local, std::int64_t& utc, std::int64_t& validFrom,
               std::int64_t& validTo) const;
  // The wall-clock time of this clock at a time in UTC (seconds since
  // 1970-01-01 00:00 of each), for messages that quote the file's times.
  [[nodiscard]] double ToLocal(double utc) const;
  // "UTC-05:00" or "America/New_York".
  [[nodiscard]] const std::string& Name() const { return name_; }
  // The option it was given by, marked: utc-offset or timezone.
  [[nodiscard]] std::string Option() const {
    return MarkOption(zone_ != nullptr ? "timezone" : "utc-offset");
  }
  // Words for a local time that never occurs: when the clocks jumped and
  // from which local time to which.
  [[nodiscard]] std::string DescribeGap(std::int64_t local) const;

 private:
  LocalClock(std::string name, const date::time_zone* zone, std::int64_t offset)
      : name_(std::move(name)), zone_(zone), offset_(offset) {}
  std::string name_;
  const date::time_zone* zone_;  // null: a fixed offset
  std::int64_t offset_;          // seconds east of UTC
};

}  // namespace tarnvex::replay
