// A file mapped into memory, for the parallel readers to parse in place
// without copying it.
//
// Reading a mapped file that shrinks after it was mapped would end the
// process with SIGBUS at the first page past its new end. Here such a page
// reads as zeros instead: a handler of SIGBUS puts zeros in place of the
// missing pages and marks the map, and Shrank then says that the file lost
// bytes, so that the reader reports a clear error and uses nothing it read
// there. A SIGBUS that is not a mapped file's goes on as if the handler
// were not there.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string_view>

namespace tarnvex::replay {

class FileMap {
 public:
  // The file open at fd, of size bytes, mapped; null when it cannot be
  // mapped (then it is read at positions).
  static std::unique_ptr<FileMap> Map(int fd, std::uint64_t size);
  ~FileMap();
  FileMap(const FileMap&) = delete;
  FileMap& operator=(const FileMap&) = delete;

  [[nodiscard]] std::string_view Bytes() const { return {data_, size_}; }
  // Whether the file lost bytes since it was mapped: it is now shorter than
  // end, or a page of it was found missing. now is its size.
  bool Shrank(std::uint64_t end, std::uint64_t& now) const;
  // The bytes [from, to) are read no more: the whole pages among them go
  // back to the page cache, so that a long file does not stay resident as
  // it is read. Safe to call from several threads at once.
  void Release(std::uint64_t from, std::uint64_t to) const;

 private:
  FileMap(int fd, const char* data, std::size_t size, std::size_t length, std::size_t slot)
      : fd_(fd), data_(data), size_(size), length_(length), slot_(slot) {}

  int fd_;
  const char* data_;
  std::size_t size_;
  std::size_t length_;  // of the mapping, whole pages
  std::size_t slot_;    // where the SIGBUS handler finds it
};

}  // namespace tarnvex::replay
