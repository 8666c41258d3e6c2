// An input the tool cannot use, with the place where it was found.
#pragma once

#include <cstddef>
#include <stdexcept>
#include <string>

namespace tarnvex::replay {

// Line and column are 1-based; a line of 0 means the error concerns the
// file as a whole (it cannot be opened, say). what() is the message as the
// tool prints it: "FILE:LINE:COLUMN: message".
class InputError : public std::runtime_error {
 public:
  InputError(const std::string& file, std::size_t line, std::size_t column,
             const std::string& message);
  [[nodiscard]] const std::string& file() const { return file_; }
  [[nodiscard]] std::size_t line() const { return line_; }
  [[nodiscard]] std::size_t column() const { return column_; }
  // The message without the place.
  [[nodiscard]] const std::string& message() const { return message_; }

 private:
  std::string file_;
  std::size_t line_;
  std::size_t column_;
  std::string message_;
};

}  // namespace tarnvex::replay
