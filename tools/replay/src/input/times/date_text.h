// The pieces dates and times of day are written with, read digit by digit:
// shared by the detection of a file's time layout and by the reading of its
// rows, so that both agree on what a layout accepts.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "input/times/time_layouts.h"

namespace tarnvex::replay {

inline bool IsDigit(char c) { return c >= '0' && c <= '9'; }

// The whole of text as a finite double.
bool ReadFiniteNumber(std::string_view text, double& value);

// Reads at least `least` and at most `most` digits at position.
bool ReadDigits(std::string_view text, std::size_t& position, std::size_t least, std::size_t most,
                int& value);
bool ReadChar(std::string_view text, std::size_t& position, char c);

std::int64_t FloorDivide(std::int64_t value, std::int64_t by);
std::int64_t PowerOfTen(int digits);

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
};
DateShape ShapeOf(std::string_view text);

// A time of day from position on: H:MM, H:MM:SS or H:MM:SS.fff, or glued
// (HHMM, HHMMSS, HHMMSSfff...). The seconds come back as the double of
// their text, so that every layout gives the same double as ISO 8601.
bool ReadTimeOfDay(std::string_view text, std::size_t& position, bool glued, int& hour, int& minute,
                   double& seconds, bool& inRange);

// "YYYY-MM-DD", "DD.MM.YYYY", "YYYYMMDD" (separator 0).
std::string DatePattern(DateOrder order, char separator);

}  // namespace tarnvex::replay
