#include "input/times/date_text.h"

#include <fast_float/fast_float.h>

#include <cmath>

namespace tarnvex::replay {

bool ReadFiniteNumber(std::string_view text, double& value) {
  const char* end = text.data() + text.size();
  const auto result = fast_float::from_chars(text.data(), end, value);
  return !text.empty() && result.ec == std::errc() && result.ptr == end && std::isfinite(value);
}

bool ReadDigits(std::string_view text, std::size_t& position, std::size_t least, std::size_t most,
                int& value) {
  std::size_t count = 0;
  value = 0;
  while (count < most && position < text.size() && IsDigit(text[position])) {
    value = value * 10 + (text[position] - '0');
    ++position;
    ++count;
  }
  return count >= least;
}

bool ReadChar(std::string_view text, std::size_t& position, char c) {
  if (position < text.size() && text[position] == c) {
    ++position;
    return true;
  }
  return false;
}

std::int64_t FloorDivide(std::int64_t value, std::int64_t by) {
  std::int64_t quotient = value / by;
  if (value % by != 0 && (value < 0) != (by < 0)) {
    --quotient;
  }
  return quotient;
}

std::int64_t PowerOfTen(int digits) {
  std::int64_t power = 1;
  for (int i = 0; i < digits; ++i) {
    power *= 10;
  }
  return power;
}

DateShape ShapeOf(std::string_view text) {
  DateShape shape;
  std::size_t position = 0;
  int value = 0;
  ReadDigits(text, position, 0, 8, value);
  const std::size_t leading = position;
  if (leading == 4 && position < text.size() &&
      (text[position] == '-' || text[position] == '.' || text[position] == '/')) {
    const char separator = text[position++];
    int month = 0;
    int day = 0;
    if (ReadDigits(text, position, 1, 2, month) && ReadChar(text, position, separator) &&
        ReadDigits(text, position, 1, 2, day)) {
      shape = DateShape{true, DateOrder::YearFirst, separator, false, 0, 0, position};
    }
  } else if (leading == 8 && (position == text.size() || text[position] == ' ')) {
    shape = DateShape{true, DateOrder::YearFirst, 0, false, 0, 0, position};
  } else if ((leading == 1 || leading == 2) && position < text.size() &&
             (text[position] == '.' || text[position] == '/' || text[position] == '-')) {
    const char separator = text[position++];
    const int first = value;
    int second = 0;
    int year = 0;
    if (ReadDigits(text, position, 1, 2, second) && ReadChar(text, position, separator) &&
        ReadDigits(text, position, 4, 4, year)) {
      // Dots are written day first; slashes and dashes either way.
      shape = DateShape{true,    DateOrder::DayFirst, separator, separator != '.', first, second,
                        position};
    }
  }
  if (shape.found && shape.end < text.size() && IsDigit(text[shape.end])) {
    shape.found = false;
  }
  return shape;
}

bool ReadTimeOfDay(std::string_view text, std::size_t& position, bool glued, int& hour, int& minute,
                   double& seconds, bool& inRange) {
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

std::string DatePattern(DateOrder order, char separator) {
  const std::string s(1, separator);
  switch (order) {
    case DateOrder::YearFirst:
      return separator == 0 ? "YYYYMMDD" : "YYYY" + s + "MM" + s + "DD";
    case DateOrder::DayFirst:
      return "DD" + s + "MM" + s + "YYYY";
    case DateOrder::MonthFirst:
      return "MM" + s + "DD" + s + "YYYY";
  }
  return {};
}

}  // namespace tarnvex::replay
