// tarnvex-replay merge PART.json...: the parts of one sweep ranked
// together, written as one process writes the sweep.
#include <tarnvex/replay/errors.h>
#include <tarnvex/replay/replay.h>
#include <tarnvex/replay/writers.h>

#include <iostream>

#include "cli/command.h"

namespace tarnvex::replay::cli {

// Parsing fills this struct in place, so the bound fields must stay where they are until it is
// done. The policy for the parts is said outright because main's default, TakeLast, is meant for
// options that hold one value, while a merge needs each PART.json it was given.
void MergeOptions::Add(CLI::App& app) {
  app.add_option("parts", parts, "every part of the sweep, once")
      ->type_name("PART.json")
      ->required()
      ->multi_option_policy(CLI::MultiOptionPolicy::TakeAll);
  app.add_option("--top", top, "rows of the ranked table to print (20)")->type_name("N");
  app.add_option("--csv", csv, "write the ranked table as CSV to FILE")->type_name("FILE");
  app.add_option("--json", json, "write the ranked table as JSON to FILE")->type_name("FILE");
}

namespace {

class MergeCommand final : public Command {
 public:
  explicit MergeCommand(const MergeOptions& options) : options_(options) {}

  void Setup() override {
    // Run casts top to std::size_t, where -1 would become a huge count; 0 is accepted.
    if (options_.top < 0) {
      throw UsageError("--top " + std::to_string(options_.top) +
                       ": the number of rows is 0 or more");
    }
    outputs_.Add("--csv", options_.csv);
    outputs_.Add("--json", options_.json);
    std::vector<NamedFile> inputs;
    inputs.reserve(options_.parts.size());
    for (const std::string& file : options_.parts) {
      inputs.push_back({"a part", file});
    }
    // Both outputs are registered before this call, which also gets the parts, so the whole set of
    // names is checked before Run reads a part.
    outputs_.Check(inputs);
  }

  int Run() override {
    std::vector<SweepPart> parts;
    parts.reserve(options_.parts.size());
    for (const std::string& file : options_.parts) {
      parts.push_back(ReadPartFile(file));
    }
    // The vector is moved from and not used again. The names go along in the order the parts were
    // read, so part i came from name i.
    const SweepTable table = MergeParts(std::move(parts), options_.parts);
    outputs_.Write("--csv", [&](std::ostream& file) { WriteCsv(file, table); });
    outputs_.Write("--json", [&](std::ostream& file) { WriteJson(file, table); });
    // A part that cannot be read or merged, or a writer that throws, leaves Run before this
    // commit.
    outputs_.Commit();
    if (!outputs_.TakesStandardOutput()) {
      WriteText(std::cout, table, static_cast<std::size_t>(options_.top));
    }
    return 0;
  }

 private:
  // A reference, not a copy: the options must outlive the command, as main's do.
  const MergeOptions& options_;
  OutputSet outputs_;
};

}  // namespace

std::unique_ptr<Command> MakeMerge(const MergeOptions& options) {
  return std::make_unique<MergeCommand>(options);
}

}  // namespace tarnvex::replay::cli
