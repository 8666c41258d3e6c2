// What the replay engine throws. Every failure is one of these, so that a
// front can tell the trader's input from the caller's mistake.
#pragma once

#include <cstddef>
#include <functional>
#include <stdexcept>
#include <string>
#include <string_view>

namespace tarnvex::replay {

// The engine's messages name options by their ids ("skip-bad-rows",
// "columns"), marked with MarkOption, and each front spells the marks its
// own way: "--skip-bad-rows", "skip_bad_rows=True".
//
// How a front writes an option and, when the message gives one, its value
// (or a placeholder such as POINTS).
using OptionSpelling = std::function<std::string(std::string_view id, std::string_view value)>;
// An option's id, and a value, marked in a message.
std::string MarkOption(std::string_view id, std::string_view value = {});
// The text with every marked option spelled so.
std::string SpellOptions(std::string_view text, const OptionSpelling& spell);
// The spelling of what(): the id, and the value after a blank
// ("skip-bad-rows", "columns time,bid,ask").
std::string PlainSpelling(std::string_view id, std::string_view value);

// Input the engine cannot use (a price, orders, settings or part file, or
// prices from memory), with the place where it was found. Line and column
// are 1-based; a line of 0 means the input as a whole (a file that cannot
// be opened, say). what() is "FILE:LINE:COLUMN: message" with the options
// the message names written plainly; Spelled writes them a front's way.
class InputError : public std::runtime_error {
 public:
  // message may mark options with MarkOption.
  InputError(const std::string& file, std::size_t line, std::size_t column,
             const std::string& message);
  [[nodiscard]] const std::string& file() const { return file_; }
  [[nodiscard]] std::size_t line() const { return line_; }
  [[nodiscard]] std::size_t column() const { return column_; }
  // The message without the place, its options written plainly.
  [[nodiscard]] const std::string& message() const { return message_; }
  // The message without the place, its options spelled so.
  [[nodiscard]] std::string SpelledMessage(const OptionSpelling& spell) const;
  // what() with the options spelled so.
  [[nodiscard]] std::string Spelled(const OptionSpelling& spell) const;
  // The message as given, its marks kept (to pass it on in another error).
  [[nodiscard]] const std::string& Marked() const { return text_; }

 private:
  std::string file_;
  std::size_t line_;
  std::size_t column_;
  std::string message_;
  std::string text_;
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
  // How a front writes an option: "--spread -1", "spread=-1".
  using Spelling = OptionSpelling;
  // The message with every option spelled so; what() writes "id value".
  [[nodiscard]] std::string Spelled(const Spelling& spell) const;
  // MarkOption, where the errors are made.
  static std::string Mark(std::string_view id, std::string_view value = {}) {
    return MarkOption(id, value);
  }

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
