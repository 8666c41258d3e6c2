// The pieces dates and times of day are written with, read digit by digit:
// shared by the detection of a file's time layout and by the reading of its
// rows, so that both agree on what a layout accepts.
#pragma once

#include <fast_float/fast_float.h>

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "input/times/time_layouts.h"

namespace tarnvex::replay {

// Inline, as they are read for every row of a price file.

inline bool IsDigit(char c) { return c >= '0' && c <= '9'; }

// The whole of text as a finite double.
inline bool ReadFiniteNumber(std::string_view text, double& value) {
  const char* end = text.data() + text.size();
  const auto result = fast_float::from_chars(text.data(), end, value);
  return !text.empty() && result.ec == std::errc() && result.ptr == end && std::isfinite(value);
}

// Reads at least `least` and at most `most` digits at position.
inline bool ReadDigits(std::string_view text, std::size_t& position, std::size_t least,
                       std::size_t most, int& value) {
  std::size_t count = 0;
  value = 0;
  while (count < most && position < text.size() && IsDigit(text[position])) {
    value = value * 10 + (text[position] - '0');
    ++position;
    ++count;
  }
  return count >= least;
}

inline bool ReadChar(std::string_view text, std::size_t& position, char c) {
  if (position < text.size() && text[position] == c) {
    ++position;
    return true;
  }
  return false;
}

inline std::int64_t FloorDivide(std::int64_t value, std::int64_t by) {
  std::int64_t quotient = value / by;
  if (value % by != 0 && (value < 0) != (by < 0)) {
    --quotient;
  }
  return quotient;
}

inline std::int64_t PowerOfTen(int digits) {
  std::int64_t power = 1;
  for (int i = 0; i < digits; ++i) {
    power *= 10;
  }
  return power;
}

// How a date is written, read off one text: the order of its parts, their
// separator and, for a day/month order the text leaves open, its first
// two numbers.
struct DateShape {
  bool found = false;
  DateOrder order = DateOrder::YearFirst;
  char separator = '-';
  bool open = false;  // day and month could stand either way
  int first = 0;
  int second = 0;
  std::size_t end = 0;
  bool monthName = false;
  int yearDigits = 4;
};

// The month of a three-letter English name at position (Jan, dec, SEP).
inline bool ReadMonthName(std::string_view text, std::size_t& position, int& month) {
  static constexpr const char* kMonths[] = {"jan", "feb", "mar", "apr", "may", "jun",
                                            "jul", "aug", "sep", "oct", "nov", "dec"};
  if (position + 3 > text.size()) {
    return false;
  }
  char name[3];
  for (std::size_t i = 0; i < 3; ++i) {
    const char c = text[position + i];
    name[i] = c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
  }
  for (int m = 0; m < 12; ++m) {
    if (name[0] == kMonths[m][0] && name[1] == kMonths[m][1] && name[2] == kMonths[m][2]) {
      month = m + 1;
      position += 3;
      return true;
    }
  }
  return false;
}

// A year of four digits, or of two (69 to 99 the 1900s, 00 to 68 the
// 2000s, as the C library's %y reads them).
inline bool ReadYear(std::string_view text, std::size_t& position, int digits, int& year) {
  if (!ReadDigits(text, position, static_cast<std::size_t>(digits),
                  static_cast<std::size_t>(digits), year)) {
    return false;
  }
  if (digits == 2) {
    year += year < 69 ? 2000 : 1900;
  }
  return true;
}
DateShape ShapeOf(std::string_view text);

// A time of day from position on: H:MM, H:MM:SS or H:MM:SS.fff, or glued
// (HHMM, HHMMSS, HHMMSSfff...). The seconds come back as the double of
// their text, so that every layout gives the same double as ISO 8601.
inline bool ReadTimeOfDay(std::string_view text, std::size_t& position, bool glued, int& hour,
                          int& minute, double& seconds, bool& inRange) {
  seconds = 0;
  inRange = true;
  if (glued) {
    if (!ReadDigits(text, position, 2, 2, hour) || !ReadDigits(text, position, 2, 2, minute)) {
      return false;
    }
    if (position < text.size()) {
      const std::size_t start = position;
      int whole = 0;
      if (!ReadDigits(text, position, 2, 2, whole)) {
        return false;
      }
      char buffer[40];
      std::size_t length = 0;
      buffer[length++] = text[start];
      buffer[length++] = text[start + 1];
      if (position < text.size()) {
        buffer[length++] = '.';
        while (position < text.size() && IsDigit(text[position]) && length < sizeof buffer) {
          buffer[length++] = text[position++];
        }
      }
      if (position != text.size() || !ReadFiniteNumber(std::string_view(buffer, length), seconds)) {
        return false;
      }
    }
  } else {
    if (!ReadDigits(text, position, 1, 2, hour) || !ReadChar(text, position, ':') ||
        !ReadDigits(text, position, 2, 2, minute)) {
      return false;
    }
    if (ReadChar(text, position, ':')) {
      const std::size_t start = position;
      int whole = 0;
      if (!ReadDigits(text, position, 2, 2, whole)) {
        return false;
      }
      if (ReadChar(text, position, '.')) {
        const std::size_t digits = position;
        while (position < text.size() && IsDigit(text[position])) {
          ++position;
        }
        if (position == digits) {
          return false;
        }
      }
      if (!ReadFiniteNumber(text.substr(start, position - start), seconds)) {
        return false;
      }
    }
  }
  inRange = hour <= 23 && minute <= 59 && seconds < 60;
  return position == text.size();
}

// "YYYY-MM-DD", "DD.MM.YYYY", "YYYYMMDD" (separator 0).
std::string DatePattern(DateOrder order, char separator);

}  // namespace tarnvex::replay
