// The price file and how to read it: the same for a replay and inspect.
#pragma once

#include <tarnvex/replay/request.h>

#include <CLI/CLI.hpp>
#include <optional>
#include <string>
#include <vector>

namespace tarnvex::replay::cli {

struct PriceFileOptions {
  std::string prices;
  LayoutOptions layout;
  // --columns as given, one value of names separated by commas: given
  // twice, the last one counts, and a file name after it is the prices.
  std::string columns;
  // Bars: the paths, and the spread of a file without one.
  std::string path;
  std::optional<double> spread;

  // withPaths: the options of a replay's bars too.
  void Add(CLI::App& app, bool withPaths);
  // Checks what it can without the file: the price file's name, options
  // given an empty value, the path's name, the spread.
  void Check() const;
  void Fill(Request& request) const;
  // More than one path: --path all.
  [[nodiscard]] bool SeveralPaths() const { return path == "all"; }

 private:
  // The options whose empty value would read as not given.
  std::vector<const CLI::Option*> texts_;
  const CLI::Option* columnsOption_ = nullptr;
};

}  // namespace tarnvex::replay::cli
