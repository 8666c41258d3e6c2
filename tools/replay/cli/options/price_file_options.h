// The price file and how to read it: the same for a replay and inspect.
#pragma once

#include <tarnvex/replay/options.h>
#include <tarnvex/replay/request.h>

#include <CLI/CLI.hpp>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace tarnvex::replay::cli {

struct PriceFileOptions {
  std::string prices;
  // --columns as given, one value of names separated by commas: given
  // twice, the last one counts, and a file name after it is the prices.
  std::string columns;
  std::string timeFormat;
  std::string timeUnit;
  std::string timezone;
  std::string utcOffset;
  std::string skipRows;
  bool decimalComma = false;
  bool skipBadRows = false;
  // Bars: the paths, and the spread of a file without one.
  std::string path;
  std::optional<double> spread;

  // withPaths: the options of a replay's bars too.
  void Add(CLI::App& app, bool withPaths);
  // Hands the options given to the builder, which checks each; refuses a
  // missing price file. Opens no file.
  void Feed(RequestBuilder& builder) const;
  // More than one path: --path all.
  [[nodiscard]] bool SeveralPaths() const { return path == "all"; }

 private:
  // The options of text, by id, whose empty value the builder refuses.
  std::vector<std::pair<const char*, const CLI::Option*>> texts_;
  const CLI::Option* columnsOption_ = nullptr;
  const CLI::Option* skipRowsOption_ = nullptr;
};

}  // namespace tarnvex::replay::cli
