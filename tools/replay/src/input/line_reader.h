// An input split into lines in place, read in large blocks, so that memory
// use does not grow with the file.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "input/byte_source.h"

namespace tarnvex::replay {

// Lines without their "\n" or "\r\n", numbered from 1.
class LineReader {
 public:
  LineReader(std::string name, std::unique_ptr<ByteSource> source);
  // Lines of bytes in memory, read in place (they must outlive the reader).
  LineReader(std::string name, std::string_view bytes);
  bool Next(std::string_view& line);
  [[nodiscard]] std::size_t LineNumber() const { return lineNumber_; }
  [[nodiscard]] std::uint64_t BytesRead() const { return bytesRead_; }
  [[nodiscard]] std::uint64_t TotalBytes() const { return source_ ? source_->Size() : end_; }
  ByteSource* Source() { return source_.get(); }
  [[nodiscard]] const std::string& Name() const { return name_; }
  // The bytes not yet split into lines: first what is buffered, then the
  // rest of the source. 0 at the end.
  std::size_t ReadRaw(char* buffer, std::size_t size);
  // Up to size bytes from the current position, read ahead but not taken
  // (fewer only at the end of the source).
  std::string_view Peek(std::size_t size);
  // Takes bytes already peeked at, without splitting them into lines.
  void Skip(std::size_t bytes);
  // Throws InputError at the current line and the given 1-based column.
  [[noreturn]] void Fail(std::size_t column, const std::string& message) const;

 private:
  std::string name_;
  std::unique_ptr<ByteSource> source_;
  std::vector<char> buffer_;
  const char* data_ = nullptr;  // buffer_, or the bytes read in place
  std::size_t begin_ = 0;
  std::size_t end_ = 0;
  bool atEnd_ = false;
  std::size_t lineNumber_ = 0;
  std::uint64_t bytesRead_ = 0;
};

}  // namespace tarnvex::replay
