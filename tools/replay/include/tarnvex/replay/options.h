// Every option of a request in one table, and the builder that reads them
// by id. A front (the command line, the Python package) spells each id its
// own way ("--spread", "spread=") and hands the builder the value as it was
// given; the builder reads and checks it once, the same for every front.
// Nothing here opens a file: the settings and orders files are read by
// Build alone.
#pragma once

#include <tarnvex/replay/request.h>

#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace tarnvex::replay {

// How an option's value is written.
enum class OptionKind {
  Text,    // any text but an empty one
  Number,  // a decimal number
  Whole,   // a whole number in decimal digits
  Switch,  // true or false (1 or 0)
  Choice,  // one of a few names, the help says which
  Many,    // given again and again, each value one more (a swept axis)
};

// What a RequestBuilder has gathered so far.
struct RequestDraft;

struct OptionInfo {
  const char* id;  // "spread", "min-stop-distance", ...
  OptionKind kind;
  const char* group;  // "prices", "layout", "settings", "orders", "broker", ...
  const char* help;
  // Reads the value as given, checks it and keeps it in the draft; throws
  // UsageError naming this option and the value.
  void (*take)(RequestDraft& draft, const std::string& value);
};

// Every option, in the order the checks between them run. The settings
// (StepPoints, UseTrailing, ...) are options too, under their own names
// (AllSettings); they are not repeated here.
const std::vector<OptionInfo>& AllOptions();
// The option of this id, or null.
const OptionInfo* FindOption(std::string_view id);
// The help text of the option of this id (an empty string for none).
const char* OptionHelp(std::string_view id);

// Builds a request from options given one by one, by id.
//
//   RequestBuilder builder;
//   builder.Prices(PriceSource::File("ticks.csv"));
//   builder.Set("settings", "step.toml").Set("open", "buy").Set("spread", "2");
//   Request request = builder.Build();
//
// Set checks the one value at once; Check the options against each other;
// Build reads the settings and orders files. Each throws UsageError naming
// the option (option()) and the value as given (value()).
class RequestBuilder {
 public:
  RequestBuilder();
  ~RequestBuilder();
  RequestBuilder(RequestBuilder&& other) noexcept;
  RequestBuilder& operator=(RequestBuilder&& other) noexcept;
  RequestBuilder(const RequestBuilder&) = delete;
  RequestBuilder& operator=(const RequestBuilder&) = delete;

  // The prices: a file or columns in memory. The layout options that only
  // a file can have (columns, time-format, time-unit, skip-rows,
  // decimal-comma) are refused for prices in memory; timezone and
  // utc-offset make their times local times.
  RequestBuilder& Prices(PriceSource prices);
  // Sets an option of AllOptions, or a setting by its name, to a value as
  // given. Given twice, the last value counts (a swept axis adds one more).
  RequestBuilder& Set(std::string_view id, std::string_view value);
  // A setting by its name alone (a front that gathers the settings apart
  // from the options): an unknown name is refused as the option settings.
  RequestBuilder& Setting(std::string_view name, std::string_view value);
  // A number the front has read already, as its shortest exact text.
  RequestBuilder& SetNumber(std::string_view id, double value);
  // Orders held in memory instead of an orders file or open; each is
  // checked as a row of an orders file is (type, time within the clock).
  RequestBuilder& Orders(std::vector<OrderRequest> orders);
  // Whether the option (or setting) was given.
  [[nodiscard]] bool IsSet(std::string_view id) const;
  // The swept settings given so far, in the order given.
  [[nodiscard]] const std::vector<SweepAxis>& Axes() const;
  // The checks between options, and that orders are given (unless
  // forInspect); opens no file.
  void Check(bool forInspect = false) const;
  // Check, then the request: the settings file read and completed by the
  // settings given (a swept one takes its first value; every setting must
  // be set), the orders file read. forInspect: the orders may be missing
  // and, without a settings file, only PointSize is taken.
  [[nodiscard]] Request Build(bool forInspect = false) const;

 private:
  std::unique_ptr<RequestDraft> draft_;
};

}  // namespace tarnvex::replay
