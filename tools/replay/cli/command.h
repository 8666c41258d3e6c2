// The commands of tarnvex-replay. Each is set up first (its options
// checked; no file is opened) and then run (the inputs read, the work done,
// the outputs written), answering the exit status.
#pragma once

#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "cli/options/run_options.h"

namespace tarnvex::replay::cli {

// How the command line writes an option the library's messages name:
// "--skip-bad-rows", "--columns time,bid,ask".
std::string Spelling(std::string_view id, std::string_view value);

class Command {
 public:
  virtual ~Command() = default;
  // Throws UsageError for options that do not hold.
  virtual void Setup() = 0;
  virtual int Run() = 0;
};

// tarnvex-replay merge PART.json...
struct MergeOptions {
  std::vector<std::string> parts;
  std::string csv;
  std::string json;
  long long top = 20;
  void Add(CLI::App& app);
};

// The replay of the orders, once or once per path of a bar file.
std::unique_ptr<Command> MakeReplay(const RunOptions& options);
// --sweep: every combination, ranked; with --shard one part of them.
std::unique_ptr<Command> MakeSweep(const RunOptions& options);
// --walk-forward: the best combination of each window, tested after it.
std::unique_ptr<Command> MakeWalkForward(const RunOptions& options);
// inspect: what the tool makes of a price file; takes a replay's options.
std::unique_ptr<Command> MakeInspect(const RunOptions& options);
// merge: the parts of a sweep ranked together.
std::unique_ptr<Command> MakeMerge(const MergeOptions& options);

}  // namespace tarnvex::replay::cli
