// What the replay engine throws. Every failure is one of these, so that a
// front can tell the trader's input from the caller's mistake.
#pragma once

#include <cstddef>
#include <functional>
#include <stdexcept>
#include <string>
#include <string_view>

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
// fit together or do not fit the prices. option() is the id of the option
// at fault as the option table names it ("spread", "min-stop-distance", a
// setting's name; empty for the request as a whole) and value() the value
// as it was given. The message names options by their ids; each front
// spells them its own way with Spelled ("--spread", "spread=").
class UsageError : public std::invalid_argument {
 public:
  // A message without a named option.
  explicit UsageError(const std::string& message);
  // text marks every option it names with Mark(id).
  UsageError(std::string option, std::string value, const std::string& text);
  [[nodiscard]] const std::string& option() const { return option_; }
  [[nodiscard]] const std::string& value() const { return value_; }
  // How a front writes an option and, when the message gives one, its
  // value: "--spread -1", "spread=-1".
  using Spelling = std::function<std::string(std::string_view id, std::string_view value)>;
  // The message with every option spelled so; what() writes "id value".
  [[nodiscard]] std::string Spelled(const Spelling& spell) const;
  // An option's id (and a value, or a placeholder such as POINTS) marked
  // in a message, for each front to spell.
  static std::string Mark(std::string_view id, std::string_view value = {});

 private:
  std::string option_;
  std::string value_;
  std::string text_;
};

// The work was stopped by the request's stop token before it was done.
class Cancelled : public std::runtime_error {
 public:
  Cancelled() : std::runtime_error("cancelled") {}
};

}  // namespace tarnvex::replay
