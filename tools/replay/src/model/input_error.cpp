#include <tarnvex/replay/errors.h>

#include "util/text.h"

namespace tarnvex::replay {
namespace {

std::string Where(const std::string& file, std::size_t line, std::size_t column) {
  std::string where = QuoteName(file);
  // A line of 0 leaves the file name alone, even if a column is given; a column of 0 leaves out
  // just the column.
  if (line > 0) {
    where += ":" + std::to_string(line);
    if (column > 0) {
      where += ":" + std::to_string(column);
    }
  }
  return where;
}

// A marked option: kOpen ID [kValue VALUE] kClose. Messages quote whatever
// was given with control bytes escaped, so the marks cannot be forged.
constexpr char kOpen = '\x01';
constexpr char kValue = '\x1f';
constexpr char kClose = '\x02';

}  // namespace

std::string SpellOptions(std::string_view text, const OptionSpelling& spell) {
  std::string out;
  std::size_t at = 0;
  for (;;) {
    const std::size_t open = text.find(kOpen, at);
    const std::size_t close = open == std::string::npos ? open : text.find(kClose, open);
    if (close == std::string::npos) {
      out.append(text.substr(at));
      return out;
    }
    out.append(text.substr(at, open - at));
    const std::string_view mark(text.data() + open + 1, close - open - 1);
    const std::size_t split = mark.find(kValue);
    out += split == std::string_view::npos ? spell(mark, {})
                                           : spell(mark.substr(0, split), mark.substr(split + 1));
    at = close + 1;
  }
}

std::string PlainSpelling(std::string_view id, std::string_view value) {
  return value.empty() ? std::string(id) : std::string(id) + " " + std::string(value);
}

UsageError::UsageError(const std::string& message)
    : std::invalid_argument(SpellOptions(message, PlainSpelling)), text_(message) {}

UsageError::UsageError(std::string option, std::string value, const std::string& text)
    : std::invalid_argument(SpellOptions(text, PlainSpelling)),
      option_(std::move(option)),
      value_(std::move(value)),
      text_(text) {}

std::string UsageError::Spelled(const Spelling& spell) const { return SpellOptions(text_, spell); }

std::string MarkOption(std::string_view id, std::string_view value) {
  std::string mark(1, kOpen);
  mark += id;
  if (!value.empty()) {
    mark += kValue;
    mark += value;
  }
  mark += kClose;
  return mark;
}

InputError::InputError(const std::string& file, std::size_t line, std::size_t column,
                       const std::string& message)
    : std::runtime_error(Where(file, line, column) + ": " + SpellOptions(message, PlainSpelling)),
      file_(file),
      line_(line),
      column_(column),
      message_(SpellOptions(message, PlainSpelling)),
      text_(message) {}

std::string InputError::SpelledMessage(const OptionSpelling& spell) const {
  return SpellOptions(text_, spell);
}

std::string InputError::Spelled(const OptionSpelling& spell) const {
  return Where(file_, line_, column_) + ": " + SpellOptions(text_, spell);
}

}  // namespace tarnvex::replay
