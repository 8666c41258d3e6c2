// What the replay engine throws. Every failure is one of these, so that a
// front can tell the trader's input from the caller's mistake.
#pragma once

#include <cstddef>
#include <stdexcept>
#include <string>

namespace tarnvex::replay {

// Input the engine cannot use (a price, orders, settings or part file, or
// prices from memory), with the place where it was found. Line and column
// are 1-based; a line of 0 means the input as a whole (a file that cannot
// be opened, say). what() is the message as the command line prints it:
// "FILE:LINE:COLUMN: message".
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

// A request that does not hold: a value out of range, options that do not
// fit together or do not fit the prices. The message names the option as
// the command line spells it.
class UsageError : public std::invalid_argument {
 public:
  using std::invalid_argument::invalid_argument;
};

// The work was stopped by the request's stop token before it was done.
class Cancelled : public std::runtime_error {
 public:
  Cancelled() : std::runtime_error("cancelled") {}
};

}  // namespace tarnvex::replay
