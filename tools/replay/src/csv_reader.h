// Streaming readers of the tool's CSV files: the price file (ticks or bars)
// and the orders file. A file is read in large blocks and split into lines
// in place, so memory use does not grow with the file.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <limits>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "prices.h"
#include "thread_pool.h"
#include "time_text.h"

namespace tarnvex::replay {

// Where the bytes come from: a file or, for tests and fuzzing, memory.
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

// The fields of one line, split at commas, with surrounding blanks and
// double quotes taken off, at most `limit` of them. Offsets are 0-based
// bytes into the line.
struct Field {
  std::string_view text;
  std::size_t offset;
};
void SplitFields(std::string_view line, std::vector<Field>& fields,
                 std::size_t limit = std::numeric_limits<std::size_t>::max());

// A price file: the header row says whether it holds ticks (time, bid, ask)
// or bars (time, open, high, low, close and optionally spread).
class PriceReader {
 public:
  // Reads and checks the header; throws InputError on an unknown layout.
  PriceReader(std::string name, std::unique_ptr<ByteSource> source);
  // Reads rows without a header, laid out as layout's; line numbers count
  // from 1 at the first byte of body.
  PriceReader(const PriceReader& layout, std::string_view body);
  [[nodiscard]] const std::string& Name() const { return lines_.Name(); }
  // The first row whose time was read (even if the rest of that row then
  // failed): its time, line, time field and 1-based column of that field.
  struct FirstTime {
    bool known = false;
    double time = 0;
    std::size_t line = 0;
    std::string text;
    std::size_t column = 0;
  };
  [[nodiscard]] const FirstTime& First() const { return first_; }
  // The rest of the file, raw (see LineReader::ReadRaw).
  std::size_t ReadRaw(char* buffer, std::size_t size) { return lines_.ReadRaw(buffer, size); }
  ByteSource* Source() { return lines_.Source(); }
  [[nodiscard]] PriceKind Kind() const { return kind_; }
  [[nodiscard]] bool HasSpread() const { return spreadColumn_ >= 0; }
  // The next row; false at the end. Throws InputError on a bad row.
  bool NextTick(Quote& quote);
  bool NextBar(Bar& bar);
  [[nodiscard]] std::size_t LineNumber() const { return lines_.LineNumber(); }
  [[nodiscard]] std::uint64_t BytesRead() const { return lines_.BytesRead(); }
  [[nodiscard]] std::uint64_t TotalBytes() const { return lines_.TotalBytes(); }

 private:
  bool NextRow();
  double Number(int column, const char* what);
  double Time();
  // The error paths of Number and Time, kept out of their way.
  [[noreturn, gnu::cold, gnu::noinline]] void BadNumber(const Field& field, const char* what) const;
  [[noreturn, gnu::cold, gnu::noinline]] void BadTime(const Field& field, int problem, double time);
  [[noreturn, gnu::cold, gnu::noinline]] void TooManyFields(std::size_t count,
                                                            std::size_t firstExtra) const;

  LineReader lines_;
  PriceKind kind_ = PriceKind::Ticks;
  int timeColumn_ = -1;
  int columns_[5] = {-1, -1, -1, -1, -1};  // bid, ask or open, high, low, close
  int spreadColumn_ = -1;
  std::size_t needed_ = 0;
  std::size_t headerFields_ = 0;
  std::string_view line_;
  std::vector<Field> fields_;
  TimeParser times_;
  double lastTime_ = 0;
  bool haveLast_ = false;
  FirstTime first_;
};

// Reads the rows after the header on the pool's threads, in blocks of a few
// MiB, and hands them to consume, on the caller, in file order with the
// bytes read so far. consume may take the rows (swap them out).
// Memory stays bounded by the blocks in flight. Errors are those of the
// serial reader, at the same line and column; the first in the file wins.
// blockSize is the size of a block (smaller ones are for tests and fuzzing).
inline constexpr std::size_t kParallelBlock = std::size_t{4} << 20;
void ReadTicksInParallel(PriceReader& reader, ThreadPool& pool,
                         const std::function<void(std::vector<Quote>&, std::uint64_t)>& consume,
                         std::size_t blockSize = kParallelBlock);
void ReadBarsInParallel(PriceReader& reader, ThreadPool& pool,
                        const std::function<void(std::vector<Bar>&, std::uint64_t)>& consume,
                        std::size_t blockSize = kParallelBlock);

// Reads the whole orders file (time, type: buy or sell). The orders come
// back sorted by time, orders of the same time in file order.
std::vector<OrderRequest> ReadOrders(const std::string& name, std::unique_ptr<ByteSource> source);

}  // namespace tarnvex::replay
