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

#include "input/layout/price_layout.h"
#include "input/skipped_rows.h"
#include "input/times/time_text.h"
#include "model/input_error.h"
#include "model/prices.h"
#include "util/thread_pool.h"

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

// The fields of one line, split at the separator (a comma unless told),
// with surrounding blanks and double quotes taken off, at most `limit` of
// them. Offsets are 0-based bytes into the line.
struct Field {
  std::string_view text;
  std::size_t offset;
};
void SplitFields(std::string_view line, std::vector<Field>& fields,
                 std::size_t limit = std::numeric_limits<std::size_t>::max(), char separator = ',');
// SplitFields for one separator (, ; tab or |), picked once per file.
using FieldSplitter = void (*)(std::string_view line, std::vector<Field>& fields,
                               std::size_t limit);
FieldSplitter SplitterFor(char separator);

// What a reader does with what its layout detection refuses.
enum class ReaderMode {
  Replay,   // throws it
  Inspect,  // keeps it for Refusal() and reads no row; a file that runs
            // newest first is read in the order it runs
};

// A price file of ticks (time, bid, ask), trades (time, price) or bars
// (time, open, high, low, close, optionally spread, optionally the bars of
// the ask), laid out as its first lines and the options say (see
// price_layout.h).
class PriceReader {
 public:
  // Reads the first lines, decides the layout and moves past any header.
  // Throws InputError on a layout it cannot read, std::invalid_argument on
  // options that do not hold.
  PriceReader(std::string name, std::unique_ptr<ByteSource> source,
              const PriceFormatOptions& options = {}, ReaderMode mode = ReaderMode::Replay);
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
  [[nodiscard]] const PriceLayout& Layout() const { return *layout_; }
  // A trades file: one price a row, which NextTick gives as the bid with a
  // NaN ask; the caller makes the ask from the spread.
  [[nodiscard]] bool AskFromSpread() const { return layout_->askFromSpread; }
  // Bars of bid and of ask prices (Bar's ask fields are NaN otherwise).
  [[nodiscard]] bool HasAskBars() const { return askBars_; }
  // --skip-bad-rows: rows that fail are left out and counted, not thrown.
  [[nodiscard]] bool SkipsBadRows() const { return skipBadRows_; }
  [[nodiscard]] const SkippedRows& Skipped() const { return skipped_; }
  // ReaderMode::Inspect: why the layout was refused, or null.
  [[nodiscard]] const InputError* Refusal() const { return refusal_.get(); }
  // The next row; false at the end. Throws InputError on a bad row.
  bool NextTick(Quote& quote);
  bool NextBar(Bar& bar);
  [[nodiscard]] std::size_t LineNumber() const { return lines_.LineNumber(); }
  [[nodiscard]] std::uint64_t BytesRead() const { return lines_.BytesRead(); }
  [[nodiscard]] std::uint64_t TotalBytes() const { return lines_.TotalBytes(); }

 private:
  void Configure(bool newestFirst);
  // The steps of a row, inlined into NextTick and NextBar.
  [[gnu::always_inline]] bool NextLine();
  [[gnu::always_inline]] void SplitRow();
  [[gnu::always_inline]] void ReadTick(Quote& quote);
  [[gnu::always_inline]] void ReadBar(Bar& bar);
  template <typename Row>
  bool Salvage(void (PriceReader::*read)(Row&), Row& row);
  double Number(int column, const char* what);
  double Time();
  [[nodiscard]] std::string TimeText() const;
  // The error paths of Number and Time, kept out of their way.
  [[noreturn, gnu::cold, gnu::noinline]] void BadNumber(const Field& field, const char* what) const;
  [[noreturn, gnu::cold, gnu::noinline]] void BadTime(const Field& field, int problem, double time);
  [[noreturn, gnu::cold, gnu::noinline]] void TooManyFields(std::size_t count,
                                                            std::size_t firstExtra) const;

  LineReader lines_;
  std::shared_ptr<const PriceLayout> layout_;
  std::unique_ptr<InputError> refusal_;
  // The layout's columns, at hand for every row.
  PriceKind kind_ = PriceKind::Ticks;
  char separator_ = ',';
  FieldSplitter split_ = nullptr;
  int timeColumn_ = -1;
  int timeOfDayColumn_ = -1;
  int columns_[4] = {-1, -1, -1, -1};  // bid and ask (-1 for trades), or open, high, low, close
  int askColumns_[4] = {-1, -1, -1, -1};
  int spreadColumn_ = -1;
  bool askBars_ = false;
  bool newestFirst_ = false;
  bool skipBadRows_ = false;
  const char* bidName_ = "bid";
  std::size_t needed_ = 0;
  std::size_t headerFields_ = 0;
  std::string_view line_;
  std::vector<Field> fields_;
  TimeParser times_;
  double lastTime_ = 0;
  bool haveLast_ = false;
  FirstTime first_;
  SkippedRows skipped_;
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
