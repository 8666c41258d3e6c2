// Every output of one run as one set, for every front that writes files
// (the command line, the Python package): checked against the inputs and
// each other before any work, each written whole to a temporary file
// beside its target, then all put in place together. A regular file (or a
// link to one) appears whole or not at all, and keeps its permissions; a
// device, a pipe or "-" (standard output) is written to directly.
// Temporary files are removed on every way out: an exception unwinding, or
// a signal whose handler calls RemoveTemporaryFiles.
#pragma once

#include <functional>
#include <memory>
#include <ostream>
#include <string>
#include <vector>

namespace tarnvex::replay {

// One file a run reads or writes, as the front names it: option is the
// name messages give it ("the price file", "--events", "report=").
struct NamedFile {
  std::string option;
  std::string path;
};

// Refuses, before any work, an output that is the same file as an input or
// as another output (the same path, the same descriptor, or the same
// device and inode): throws UsageError naming both.
void CheckOutputs(const std::vector<NamedFile>& inputs, const std::vector<NamedFile>& outputs);

class OutputFile;

class OutputSet {
 public:
  OutputSet();
  ~OutputSet();
  OutputSet(OutputSet&& other) noexcept;
  OutputSet& operator=(OutputSet&& other) noexcept;
  OutputSet(const OutputSet&) = delete;
  OutputSet& operator=(const OutputSet&) = delete;

  // An output and its file ("-" for standard output); an empty path means
  // the output was not asked for.
  void Add(const std::string& option, const std::string& path);
  [[nodiscard]] bool Has(const std::string& option) const;
  // Refuses an output that is one of the inputs, or the same file as
  // another output (standard output included): throws UsageError naming
  // both.
  void Check(const std::vector<NamedFile>& inputs) const;
  // Whether an output goes to standard output, which then holds it alone.
  [[nodiscard]] bool TakesStandardOutput() const;
  // Writes the option's output, when it was given, to its temporary file.
  // Throws InputError when the file cannot be made.
  void Write(const std::string& option, const std::function<void(std::ostream&)>& write);
  // Puts every output written in place; throws InputError naming the first
  // that fails. Outputs not committed when the set goes are removed.
  void Commit();

 private:
  struct Entry {
    std::string option;
    std::string path;
    std::unique_ptr<OutputFile> file;
  };
  std::vector<Entry> entries_;
};

// Removes every temporary file in being; safe in a signal handler (it
// calls nothing but unlink).
void RemoveTemporaryFiles();
// Takes the umask of new files: once, before other threads could change it
// (a file made before is given the umask found then).
void LearnFileMode();

// For a program's main: sends std::cout through a buffer on descriptor 1
// that keeps the reason of a failed write, and FlushStandardOutput writes
// it out, throwing InputError with the system's reason when that fails (a
// full disk, a closed descriptor).
void CaptureStandardOutput();
void FlushStandardOutput();

}  // namespace tarnvex::replay
