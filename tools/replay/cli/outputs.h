// Every output of one run as one set: checked against the inputs and each
// other before any work, each written whole to a temporary file beside its
// target, then all put in place together. Every command writes through it,
// so that no output can skip a check.
#pragma once

#include <functional>
#include <memory>
#include <ostream>
#include <string>
#include <vector>

#include "output/output_file.h"

namespace tarnvex::replay::cli {

class OutputSet {
 public:
  // An output option and its file ("-" for standard output); an empty path
  // means the option was not given.
  void Add(const std::string& option, const std::string& path);
  [[nodiscard]] bool Has(const std::string& option) const;
  // Refuses an output that is one of the inputs, or the same file as
  // another output (standard output included): throws UsageError naming
  // both.
  void Check(const std::vector<NamedFile>& inputs) const;
  // Whether an output goes to standard output, which then holds it alone.
  [[nodiscard]] bool TakesStandardOutput() const;
  // Writes the option's output, when it was given.
  void Write(const std::string& option, const std::function<void(std::ostream&)>& write);
  // Puts every output written in place; throws InputError naming the first
  // that fails.
  void Commit();

 private:
  struct Entry {
    std::string option;
    std::string path;
    std::unique_ptr<OutputFile> file;
  };
  std::vector<Entry> entries_;
};

}  // namespace tarnvex::replay::cli
