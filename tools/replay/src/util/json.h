// The one way the tool writes JSON: its JSON files, the parts of a sweep
// and the data inside the HTML report are all made of these pieces, so a
// text, a number or a time is written the same everywhere.
#pragma once

#include <tarnvex/replay/figures.h>

#include <optional>
#include <string>
#include <string_view>

namespace tarnvex::replay {

// Text as a JSON string: quotes and backslashes escaped, control characters
// as \u00XX, bytes that are not UTF-8 as U+FFFD. For a page's script also
// <, >, & and U+2028 and U+2029, so that nothing inside the script element
// can close it, open a comment or end a line of script.
enum class JsonFor { File, Script };
std::string JsonString(std::string_view text, JsonFor use = JsonFor::File);
// A finite number as the shortest text that reads back as the same
// double; anything else as null.
std::string JsonNumber(double value);
// A figure that may be unset (null) or infinite ("inf" or "-inf", a
// string: JSON has no infinity).
std::string JsonFigure(const std::optional<double>& figure);
// A time as an ISO 8601 string in UTC, or null.
std::string JsonTime(const std::optional<double>& time);
// A figure's value as its unit writes it: a count as a whole number, a time
// as JsonTime, any other as JsonFigure.
std::string JsonFigure(FigureUnit unit, const std::optional<double>& value);

// Appends items separated by commas: Next() gives the text to append the
// next item to.
class JsonList {
 public:
  explicit JsonList(std::string& out) : out_(out) {}
  std::string& Next() {
    if (!first_) {
      out_ += ',';
    }
    first_ = false;
    return out_;
  }

 private:
  std::string& out_;
  bool first_ = true;
};

}  // namespace tarnvex::replay
