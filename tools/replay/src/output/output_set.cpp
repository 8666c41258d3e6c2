#include <tarnvex/replay/output_set.h>

#include <algorithm>

#include "output/output_file.h"

namespace tarnvex::replay {

OutputSet::OutputSet() = default;
OutputSet::~OutputSet() = default;
OutputSet::OutputSet(OutputSet&&) noexcept = default;
OutputSet& OutputSet::operator=(OutputSet&&) noexcept = default;

void OutputSet::Add(const std::string& option, const std::string& path) {
  if (!path.empty()) {
    entries_.push_back(Entry{option, path, nullptr});
  }
}

bool OutputSet::Has(const std::string& option) const {
  return std::any_of(entries_.begin(), entries_.end(),
                     [&](const Entry& entry) { return entry.option == option; });
}

void OutputSet::Check(const std::vector<NamedFile>& inputs) const {
  std::vector<NamedFile> outputs;
  outputs.reserve(entries_.size());
  for (const Entry& entry : entries_) {
    outputs.push_back({entry.option, entry.path});
  }
  CheckOutputs(inputs, outputs);
}

bool OutputSet::TakesStandardOutput() const {
  return std::any_of(entries_.begin(), entries_.end(),
                     [](const Entry& entry) { return entry.path == "-"; });
}

void OutputSet::Write(const std::string& option, const std::function<void(std::ostream&)>& write) {
  for (Entry& entry : entries_) {
    if (entry.option == option) {
      entry.file = std::make_unique<OutputFile>(entry.option, entry.path);
      write(entry.file->Stream());
    }
  }
}

void OutputSet::Commit() {
  for (Entry& entry : entries_) {
    if (entry.file) {
      entry.file->Commit();
    }
  }
}

}  // namespace tarnvex::replay
