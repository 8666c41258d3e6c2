// Where the bytes of an input come from: a file or, for tests and
// fuzzing, memory.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

namespace tarnvex::replay {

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
};

// Opens a file; throws InputError naming it when it cannot be opened.
std::unique_ptr<ByteSource> OpenFile(const std::string& path);
// Bytes in memory; positional ones are read at positions by the parallel
// readers, like a file, the others in sequence, like a pipe.
std::unique_ptr<ByteSource> MemoryBytes(std::string_view bytes, bool positional = false);

}  // namespace tarnvex::replay
