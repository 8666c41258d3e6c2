// Where the bytes of an input come from: a file or, for tests and
// fuzzing, memory.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

namespace tarnvex::replay {

// Which file a source reads, as it was when it was opened: a file
// renamed over, or written to, is another.
struct FileIdentity {
  std::uint64_t device = 0;
  std::uint64_t inode = 0;
  std::uint64_t size = 0;
  std::int64_t modifiedSeconds = 0;
  std::int64_t modifiedNanoseconds = 0;
  bool operator==(const FileIdentity&) const = default;
};

class ByteSource {
 public:
  virtual ~ByteSource() = default;
  // Reads up to size bytes; 0 at the end.
  virtual std::size_t Read(char* buffer, std::size_t size) = 0;
  // Total size in bytes, when known (else 0).
  [[nodiscard]] virtual std::uint64_t Size() const = 0;
  // Reads up to size bytes at offset without moving Read's position, into
  // got (fewer only at the end); false when the source cannot be read at a
  // position (a pipe). Safe to call from several threads at once.
  virtual bool ReadAt(std::uint64_t /*offset*/, char* /*buffer*/, std::size_t /*size*/,
                      std::size_t& /*got*/) {
    return false;
  }
  // All of the source in memory, to be read in place from several threads
  // at once (a mapped file); empty when it cannot be. Pages of a file that
  // shrinks after it was mapped read as zeros: ask Shrank before trusting
  // what was read.
  virtual std::string_view Mapped() { return {}; }
  // Whether the bytes of Mapped() before end may no longer be the file's:
  // it has lost bytes since it was mapped. now is its size.
  virtual bool Shrank(std::uint64_t /*end*/, std::uint64_t& now) {
    now = Size();
    return false;
  }
  // The bytes [from, to) of Mapped() are read no more. Safe to call from
  // several threads at once.
  virtual void Release(std::uint64_t /*from*/, std::uint64_t /*to*/) {}
  // The regular file read (packed or not), as it was opened; false for a
  // pipe or memory.
  virtual bool Identity(FileIdentity& /*identity*/) const { return false; }
};

// Opens a file; throws InputError naming it when it cannot be opened.
std::unique_ptr<ByteSource> OpenFile(const std::string& path);
// Bytes in memory; positional ones are read in place by the parallel
// readers, like a mapped file, the others in sequence, like a pipe.
std::unique_ptr<ByteSource> MemoryBytes(std::string_view bytes, bool positional = false);

}  // namespace tarnvex::replay
