// One output file that never destroys anything, the piece an OutputSet
// (tarnvex/replay/output_set.h) is made of. A regular file (or a link to
// one) is written to a temporary file beside its target and renamed over it
// on Commit, so it appears whole or not at all; a device, a pipe or "-"
// (standard output) is written to directly. Temporary files are removed on
// every way out, signals included.
#pragma once

#include <tarnvex/replay/output_set.h>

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

}  // namespace tarnvex::replay
