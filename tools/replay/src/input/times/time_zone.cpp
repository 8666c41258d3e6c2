#include "input/times/time_zone.h"

#include <date/tz.h>
#include <tarnvex/replay/errors.h>

#include <chrono>
#include <cmath>
#include <limits>
#include <stdexcept>

#include "util/text.h"

namespace tarnvex::replay {
namespace {

// Offsets change by less than a day, so a local time more than a day from
// both ends of a period of the zone cannot belong to a neighbouring one.
constexpr std::int64_t kDay = 86400;

// The sign is taken off first so that division and remainder work on a positive number: -19800
// gives 5 hours and 30 minutes, "UTC-05:30". Zero becomes "UTC+00:00".
std::string OffsetName(std::int64_t offset) {
  const std::int64_t magnitude = offset < 0 ? -offset : offset;
  std::string name = offset < 0 ? "UTC-" : "UTC+";
  const std::int64_t hours = magnitude / 3600;
  const std::int64_t minutes = magnitude % 3600 / 60;
  name += std::to_string(hours / 10) + std::to_string(hours % 10) + ":" +
          std::to_string(minutes / 10) + std::to_string(minutes % 10);
  return name;
}

std::string LocalText(std::int64_t local) {
  const date::local_seconds when{std::chrono::seconds{local}};
  return date::format("%F %R", when);
}

std::int64_t Seconds(date::sys_seconds when) { return when.time_since_epoch().count(); }

}  // namespace

OffsetText ReadUtcOffset(std::string_view text, bool colonOptional, std::int64_t& seconds) {
  const auto digit = [&text](std::size_t i) { return text[i] >= '0' && text[i] <= '9'; };
  const bool colon = text.size() == 6 && text[3] == ':';
  // Settles the length before any digit is looked at, which keeps the indexes below within the
  // text. Six bytes need the colon at 3; five are accepted when the colon is optional.
  if ((text.size() != 6 || !colon) && (text.size() != 5 || !colonOptional)) {
    return OffsetText::BadForm;
  }
  const std::size_t minutesAt = colon ? 4 : 3;
  if ((text[0] != '+' && text[0] != '-') || !digit(1) || !digit(2) || !digit(minutesAt) ||
      !digit(minutesAt + 1)) {
    return OffsetText::BadForm;
  }
  const int hours = (text[1] - '0') * 10 + (text[2] - '0');
  const int minutes = (text[minutesAt] - '0') * 10 + (text[minutesAt + 1] - '0');
  const std::int64_t magnitude = std::int64_t{hours} * 3600 + std::int64_t{minutes} * 60;
  // Exactly 14:00 is 50400 seconds and passes; 14:01 is 50460 and does not. seconds is left
  // untouched unless the answer is Read.
  if (minutes > 59 || magnitude > kLargestOffset) {
    return OffsetText::OutOfRange;
  }
  seconds = text[0] == '-' ? -magnitude : magnitude;
  return OffsetText::Read;
}

std::shared_ptr<const LocalClock> LocalClock::Offset(const std::string& text) {
  std::int64_t offset = 0;
  switch (ReadUtcOffset(text, false, offset)) {
    case OffsetText::BadForm:
      throw UsageError("utc-offset", text,
                       UsageError::Mark("utc-offset", QuoteInput(text)) +
                           ": expected a sign, two digits of hours, a colon and two of minutes, "
                           "such as -05:00 or +05:30");
    case OffsetText::OutOfRange:
      throw UsageError("utc-offset", text,
                       UsageError::Mark("utc-offset", QuoteInput(text)) +
                           ": offsets run from -14:00 to +14:00, with minutes below 60");
    case OffsetText::Read:
      break;
  }
  return std::shared_ptr<const LocalClock>(new LocalClock(OffsetName(offset), nullptr, offset));
}

std::shared_ptr<const LocalClock> LocalClock::Zone(const std::string& name) {
  const date::time_zone* zone = nullptr;
  try {
    zone = date::locate_zone(name);
  } catch (const std::exception& error) {
    throw UsageError("timezone", name,
                     UsageError::Mark("timezone", QuoteInput(name)) +
                         ": no such zone in the system's tz database "
                         "(/usr/share/zoneinfo, Debian's tzdata); names look like "
                         "Europe/Berlin or America/New_York, or give " +
                         UsageError::Mark("utc-offset"));
  }
  return std::shared_ptr<const LocalClock>(new LocalClock(name, zone, 0));
}

LocalClock::Result LocalClock::ToUtc(std::int64_t local, std::int64_t& utc, std::int64_t& validFrom,
                                     std::int64_t& validTo) const {
  if (zone_ == nullptr) {
    utc = local - offset_;
    validFrom = std::numeric_limits<std::int64_t>::min();
    validTo = std::numeric_limits<std::int64_t>::max();
    return Result::Unique;
  }
  const date::local_seconds when{std::chrono::seconds{local}};
  const date::local_info info = zone_->get_info(when);
  // For a time that occurs twice, first is the period before the change, whose larger offset gives
  // the earlier instant. For a nonexistent time the utc computed from it has no meaning.
  const std::int64_t offset = info.first.offset.count();
  utc = local - offset;
  validFrom = validTo = local;
  if (info.result == date::local_info::unique) {
    // The period's ends are UTC instants, moved to local time by the offset and then inwards by a
    // day. Berlin's summer time of 2024 runs from March 31 03:00 to October 27 03:00 local, so the
    // range is April 1 03:00 to October 26 03:00. Ends near the limits of the integer are not
    // shifted, as the sum could overflow.
    const std::int64_t begin = Seconds(info.first.begin);
    const std::int64_t end = Seconds(info.first.end);
    // The first and last periods of a zone reach to the ends of time.
    if (begin > std::numeric_limits<std::int64_t>::min() / 2) {
      validFrom = begin + offset + kDay;
    } else {
      validFrom = std::numeric_limits<std::int64_t>::min();
    }
    if (end < std::numeric_limits<std::int64_t>::max() / 2) {
      validTo = end + offset - kDay;
    } else {
      validTo = std::numeric_limits<std::int64_t>::max();
    }
    if (validFrom > local || validTo <= local) {
      validFrom = validTo = local;  // too near a change to cache
    }
    return Result::Unique;
  }
  return info.result == date::local_info::ambiguous ? Result::Ambiguous : Result::Nonexistent;
}

double LocalClock::ToLocal(double utc) const {
  if (zone_ == nullptr) {
    return utc + static_cast<double>(offset_);
  }
  // The lookup takes whole seconds, and floor keeps times before 1970 in the right second: -0.5
  // becomes -1. The offset is added to utc itself, so the fraction survives.
  const double whole = std::floor(utc);
  const date::sys_seconds when{std::chrono::seconds{static_cast<std::int64_t>(whole)}};
  return utc + static_cast<double>(zone_->get_info(when).offset.count());
}

std::string LocalClock::DescribeGap(std::int64_t local) const {
  if (zone_ == nullptr) {
    return {};
  }
  const date::local_info info = zone_->get_info(date::local_seconds{std::chrono::seconds{local}});
  // In a gap, first is the period before the jump and second the one after, so one instant read
  // with both offsets gives the two sides. For Berlin on 2024-03-31 that is 01:00 UTC, shown as
  // 02:00 and 03:00.
  const std::int64_t change = Seconds(info.first.end);
  return "the clocks of " + name_ + " went from " + LocalText(change + info.first.offset.count()) +
         " straight to " + LocalText(change + info.second.offset.count());
}

}  // namespace tarnvex::replay
