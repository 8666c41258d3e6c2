#include "input/times/date_text.h"

namespace tarnvex::replay {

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
             (text[position] == '.' || text[position] == '/' || text[position] == '-' ||
              text[position] == ' ')) {
    const char separator = text[position++];
    const int first = value;
    int second = 0;
    int year = 0;
    const std::size_t yearAt = position;
    if (ReadMonthName(text, position, second) && ReadChar(text, position, separator)) {
      // 31-Dec-10, 07-Jan-2019: the day first, the month by its name.
      const std::size_t start = position;
      ReadDigits(text, position, 2, 4, year);
      const auto digits = static_cast<int>(position - start);
      if (digits == 2 || digits == 4) {
        shape = DateShape{
            true, DateOrder::DayFirst, separator, false, first, second, position, true, digits};
      }
    } else if (separator != ' ') {
      position = yearAt;
      if (ReadDigits(text, position, 1, 2, second) && ReadChar(text, position, separator)) {
        const std::size_t start = position;
        ReadDigits(text, position, 2, 4, year);
        const auto digits = static_cast<int>(position - start);
        if (digits == 2 || digits == 4) {
          // Dots are written day first; slashes and dashes either way.
          shape = DateShape{true,      DateOrder::DayFirst,
                            separator, separator != '.',
                            first,     second,
                            position,  false,
                            digits};
        }
      }
    }
  }
  if (shape.found && shape.end < text.size() && IsDigit(text[shape.end])) {
    shape.found = false;
  }
  return shape;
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
