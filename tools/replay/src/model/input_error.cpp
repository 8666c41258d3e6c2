/*
 * Joins place and message into the text of what(), and keeps the parts for callers that want them
 * separately.
 */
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

}  // namespace

InputError::InputError(const std::string& file, std::size_t line, std::size_t column,
                       const std::string& message)
    : std::runtime_error(Where(file, line, column) + ": " + message),
      file_(file),
      line_(line),
      column_(column),
      message_(message) {}

}  // namespace tarnvex::replay
