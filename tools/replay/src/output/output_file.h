// Output files that never destroy anything. A regular file (or a link to
// one) is written to a temporary file beside its target and renamed over it
// on Commit, so it appears whole or not at all; a device, a pipe or "-"
// (standard output) is written to directly. Temporary files are removed on
// every way out, signals included.
#pragma once

#include <cstddef>
#include <memory>
#include <ostream>
#include <streambuf>
#include <string>
#include <vector>

namespace tarnvex::replay {

// Writes to a file descriptor through a buffer and remembers the first
// error (errno), so that a failure can be named.
class DescriptorBuffer final : public std::streambuf {
 public:
  explicit DescriptorBuffer(int fd);
  ~DescriptorBuffer() override;
  DescriptorBuffer(const DescriptorBuffer&) = delete;
  DescriptorBuffer& operator=(const DescriptorBuffer&) = delete;
  // Writes out what is buffered; 0, or the errno of the first failure.
  int Flush();
  [[nodiscard]] int Error() const { return error_; }

 protected:
  int_type overflow(int_type c) override;
  int sync() override;
  std::streamsize xsputn(const char* data, std::streamsize size) override;

 private:
  bool WriteAll(const char* data, std::size_t size);
  int fd_;
  int error_ = 0;
  std::vector<char> buffer_;
};

class OutputFile {
 public:
  // option names the file in messages ("--events"). Throws InputError when
  // the file cannot be created.
  OutputFile(std::string option, std::string path);
  ~OutputFile();
  OutputFile(const OutputFile&) = delete;
  OutputFile& operator=(const OutputFile&) = delete;
  std::ostream& Stream();
  // Writes everything out and puts the file in place; throws InputError
  // naming the file and the system's reason when that fails.
  void Commit();

 private:
  [[noreturn]] void Fail(int error) const;
  std::string option_;
  std::string path_;       // as given
  std::string target_;     // what is replaced: path_ with its links followed
  std::string temporary_;  // empty when the target is written directly
  int fd_ = -1;
  int slot_ = -1;  // in the registry of temporary files
  std::unique_ptr<DescriptorBuffer> buffer_;
  std::unique_ptr<std::ostream> stream_;
  bool committed_ = false;
};

// One file the tool reads or writes, as named on the command line.
struct NamedFile {
  std::string option;  // "the price file", "--events"
  std::string path;
};

// Refuses, before any work, an output that is the same file as an input or
// as another output (the same path, or the same device and inode): throws
// UsageError naming both.
void CheckOutputs(const std::vector<NamedFile>& inputs, const std::vector<NamedFile>& outputs);

// Removes every temporary file in being; safe in a signal handler (it
// calls nothing but unlink).
void RemoveTemporaryFiles();
// Takes the umask of new files: once, before other threads could change it
// (a file made before is given the umask found then).
void LearnFileMode();

// Sends std::cout through a DescriptorBuffer on descriptor 1, so that a
// failed write keeps its reason.
void CaptureStandardOutput();
// Writes out standard output; throws InputError with the system's reason
// when that fails (a full disk, a closed descriptor).
void FlushStandardOutput();

}  // namespace tarnvex::replay
