/*
 * Reads price and order files into rows, and reports refused input as an InputError naming line
 * and column. A byte source feeds LineReader, which cuts lines; a splitter cuts a line into fields
 * that are views of it; PriceReader turns the fields into quotes or bars by a layout settled once
 * from the start of the file. The parallel readers take the layout and the starting position from
 * such a reader, parse blocks on pool threads with a separate reader per block, and pass the rows
 * to the consumer in file order, carrying line numbers and the last time from block to block.
 */
#include "input/csv_reader.h"

#include <fast_float/fast_float.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstring>

#include "model/input_error.h"
#include "util/ordered_blocks.h"
#include "util/text.h"

namespace tarnvex::replay {
namespace {

constexpr std::size_t kBlockSize = std::size_t{1} << 20;
// The limit for a line that LineReader gathers in its own buffer. It equals kBlockSize, so a
// buffer that starts at full size is refused when one line fills it, without growing first.
constexpr std::size_t kLongestLine = std::size_t{1} << 20;
// The parallel reader grows a block while a line in it has no end yet; this bounds that growth, so
// that a file without line breaks is not read into memory whole.
constexpr std::size_t kLongestBlock = std::size_t{64} << 20;
// The first bytes of a price file, from which its layout is decided: as
// much as the longest line, so that a first line too long is seen as such.
constexpr std::size_t kSampleBytes = kLongestLine;

// Owns the descriptor from the constructor to the destructor, and so cannot be copied: a second
// owner would close it twice. A pipe or a terminal can be opened too, but reports size 0 and
// refuses reads at positions.
class FileBytes final : public ByteSource {
 public:
  FileBytes(const std::string& path) {
    fd_ = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd_ < 0) {
      throw InputError(path, 0, 0, std::string("cannot open: ") + std::strerror(errno));
    }
    struct stat info {};
    if (::fstat(fd_, &info) == 0 && S_ISREG(info.st_mode)) {
      size_ = static_cast<std::uint64_t>(info.st_size);
      regular_ = true;
    } else if (S_ISDIR(info.st_mode)) {
      ::close(fd_);
      // The destructor does not run for an object whose constructor throws, hence the close just
      // before this.
      throw InputError(path, 0, 0, "is a directory, not a file");
    }
    path_ = path;
  }
  ~FileBytes() override { ::close(fd_); }
  // Fills the buffer as far as the file goes: got falls short of size only at the end of the file,
  // which ReadBlockAt relies on to notice a file that shrank. pread leaves the descriptor's own
  // position alone, so pool threads can read different ranges at once and Read goes on from where
  // it was.
  bool ReadAt(std::uint64_t offset, char* buffer, std::size_t size, std::size_t& got) override {
    if (!regular_) {
      return false;
    }
    got = 0;
    while (got < size) {
      const ssize_t n = ::pread(fd_, buffer + got, size - got, static_cast<off_t>(offset + got));
      if (n < 0 && errno == EINTR) {
        continue;
      }
      if (n < 0) {
        throw InputError(path_, 0, 0, std::string("cannot read: ") + std::strerror(errno));
      }
      if (n == 0) {
        break;
      }
      got += static_cast<std::size_t>(n);
    }
    return true;
  }
  FileBytes(const FileBytes&) = delete;
  FileBytes& operator=(const FileBytes&) = delete;

  // One successful read, which may give fewer bytes than asked for; 0 means the end of the input.
  // A read interrupted by a signal is tried again.
  std::size_t Read(char* buffer, std::size_t size) override {
    for (;;) {
      const ssize_t got = ::read(fd_, buffer, size);
      if (got >= 0) {
        return static_cast<std::size_t>(got);
      }
      if (errno != EINTR) {
        throw InputError(path_, 0, 0, std::string("cannot read: ") + std::strerror(errno));
      }
    }
  }
  [[nodiscard]] std::uint64_t Size() const override { return size_; }

 private:
  int fd_ = -1;
  std::uint64_t size_ = 0;
  std::string path_;
  bool regular_ = false;
};

class MemoryBytesSource final : public ByteSource {
 public:
  MemoryBytesSource(std::string_view bytes, bool positional)
      : bytes_(bytes), positional_(positional) {}
  // Bytes past the end are cut off: with 10 bytes held, 8 asked for at offset 6 give 4, and an
  // offset of 10 or more gives 0. When positional is false it answers as a pipe does.
  bool ReadAt(std::uint64_t offset, char* buffer, std::size_t size, std::size_t& got) override {
    if (!positional_) {
      return false;
    }
    const std::size_t from = std::min<std::size_t>(bytes_.size(), offset);
    got = std::min(size, bytes_.size() - from);
    std::memcpy(buffer, bytes_.data() + from, got);
    return true;
  }
  std::size_t Read(char* buffer, std::size_t size) override {
    const std::size_t n = std::min(size, bytes_.size() - position_);
    std::memcpy(buffer, bytes_.data() + position_, n);
    position_ += n;
    return n;
  }
  [[nodiscard]] std::uint64_t Size() const override { return bytes_.size(); }

 private:
  // A view, not a copy: the caller's bytes must outlive the source.
  std::string_view bytes_;
  bool positional_;
  std::size_t position_ = 0;
};

// Finds the columns of a header by name; the reader calls it once.
struct Header {
  // In lower case, at the index of their column, so that a result of Find also indexes the fields
  // of a row.
  std::vector<std::string> names;
  // Gives the first match, or -1 when no column has the name; the name asked for must be in lower
  // case.
  [[nodiscard]] int Find(std::string_view name) const {
    for (std::size_t i = 0; i < names.size(); ++i) {
      if (names[i] == name) {
        return static_cast<int>(i);
      }
    }
    return -1;
  }
};

// A field cut in two at a comma inside its double quotes.
std::string QuotedFieldMessage(std::string_view piece) {
  return "a quoted field holding a comma (" + QuoteInput(piece) +
         "...) cannot be read: fields are separated by commas, and a field may not contain one";
}

// Reads the first line and returns its names, leaving the reader at the first row. The checks for
// encoding and line ends come before the split, since a file of the wrong kind would otherwise be
// reported as having unknown columns.
Header ReadHeader(LineReader& lines, std::vector<Field>& fields, const char* expected) {
  std::string_view line;
  if (!lines.Next(line)) {
    throw InputError(lines.Name(), 1, 1,
                     std::string("the file is empty: expected a header row naming ") + expected);
  }
  if (line.size() >= 3 && std::memcmp(line.data(), "\xEF\xBB\xBF", 3) == 0) {
    line.remove_prefix(3);  // a byte order mark
  }
  // Files that are not lines of UTF-8 text, named as what they are.
  if ((line.size() >= 2 && (std::memcmp(line.data(), "\xFF\xFE", 2) == 0 ||
                            std::memcmp(line.data(), "\xFE\xFF", 2) == 0)) ||
      line.find('\0') != std::string_view::npos) {
    lines.Fail(1, "the file is UTF-16 text (or holds NUL bytes): save it as UTF-8 CSV");
  }
  // LineReader::Next has already taken off the CR of a CR LF, so one still present stands inside
  // the line.
  if (const auto cr = line.find('\r'); cr != std::string_view::npos) {
    lines.Fail(cr + 1,
               "the lines end in a lone CR (carriage return), as in old Mac files: convert the "
               "line ends to LF or CR LF");
  }
  SplitFields(line, fields);
  for (const Field& field : fields) {
    // The splitter removes a pair of quotes around a whole field. A quote left at one end alone
    // means that a comma cut the field: "a,b" in quotes arrives as two pieces, the first opening
    // with a quote and the second closing with one.
    if (field.text.starts_with('"') != field.text.ends_with('"')) {
      lines.Fail(field.offset + 1, QuotedFieldMessage(field.text));
    }
  }
  Header header;
  for (const Field& field : fields) {
    std::string name = LowerAscii(field.text);
    // Several columns may go without a name, but a name given twice would leave it open which
    // column Find should choose.
    if (!name.empty() && header.Find(name) >= 0) {
      lines.Fail(field.offset + 1,
                 "the header names the column " + QuoteInput(field.text) + " twice");
    }
    header.names.push_back(std::move(name));
  }
  return header;
}

std::string OutsideClockMessage(std::string_view text) {
  return "the time " + QuoteInput(text) +
         " lies outside the 32-bit seconds clock that SafeMode reads (1901-12-13 to 2038-01-19)";
}

// Used within a block by BadTime and across two blocks by ReadInParallel, so the error reads the
// same wherever the block boundary falls.
std::string BackwardsMessage(std::string_view text, double previous) {
  return "the time " + QuoteInput(text) + " goes backwards: the row before was at " +
         FormatTime(previous) + "; rows must be in time order";
}

// One block of the file and what its parse gave. Blocks are recycled, so
// their memory is allocated (and faulted in) once.
template <typename Row>
struct ParsedBlock {
  // Only ever grown, so it may be longer than what was read into it; view says which part counts.
  std::vector<char> text;
  std::string_view view;    // the block's lines
  std::uint64_t start = 0;  // read at a position: the lines starting from here on
  std::string fileError;    // the file itself failed (it shrank while read)
  // Bytes this block adds to the progress count: the length of its range when read at positions,
  // else the length of its text.
  std::size_t size = 0;
  std::vector<Row> rows;
  // Lines read, blank ones included, since they too move the line numbers of the blocks that
  // follow.
  std::size_t lines = 0;
  bool failed = false;
  // Counted from the start of the block; the file's line is known only once the blocks before it
  // have been taken.
  std::size_t errorLine = 0, errorColumn = 0;
  std::string errorMessage;
  // Kept so that the first row can be compared with the last row of the block before, which
  // another thread may still be parsing.
  PriceReader::FirstTime first;  // of the first row
};

// Reads the lines that start in [block.start, block.start + blockSize) of
// a file of size bytes (as it was when opened) into block.text, the last
// line read to its end. A file that has shrunk since is an error of its own.
template <typename Block>
void ReadBlockAt(ByteSource& source, std::uint64_t body, std::uint64_t size, std::size_t blockSize,
                 Block& block) {
  block.fileError.clear();
  // One byte before the range says whether a line starts at its first byte.
  // The first block starts where the rows do, at the start of a line (after
  // a header, or a byte order mark); a later one needs the byte before.
  const std::uint64_t from = block.start - (block.start > body ? 1 : 0);
  const std::uint64_t rangeEnd = std::min(size, block.start + blockSize);
  // The 4096 bytes past the range usually hold the end of its last line, which saves a second
  // read.
  std::size_t length = static_cast<std::size_t>(std::min(size, rangeEnd + 4096) - from);
  std::size_t got = 0;
  std::size_t begin = 0;
  std::size_t end = 0;
  for (;;) {
    if (block.text.size() < length) {
      block.text.resize(length);
    }
    std::size_t more = 0;
    // Continues after the bytes already held, so a longer second pass does not read the first part
    // again.
    source.ReadAt(from + got, block.text.data() + got, length - got, more);
    got += more;
    if (got < length) {
      block.fileError = "the file shrank while it was read: it had " + std::to_string(size) +
                        " bytes, now " + std::to_string(from + got);
      return;
    }
    const char* text = block.text.data();
    // The first line that starts in the range.
    begin = block.start == from ? 0 : 1;
    // The byte before the range is a line break when a line starts exactly at the range. Otherwise
    // the range opens inside a line that belongs to an earlier block, and the text up to its line
    // break is passed over.
    if (begin == 1 && text[0] != '\n') {
      const void* newline = std::memchr(text, '\n', got);
      begin = newline == nullptr
                  ? got
                  : static_cast<std::size_t>(static_cast<const char*>(newline) - text) + 1;
    }
    // Measured from the byte before the range, if that was read. For a start of 10 and blocks of
    // 10 bytes, from is 9 and rangeLength 11, so index 11 is byte 20, where the next block starts.
    const auto rangeLength = static_cast<std::size_t>(rangeEnd - from);
    // A line starting at rangeLength or later belongs to a later block, which finds it by the same
    // rule; taking it here too would give its row twice.
    if (begin >= rangeLength) {
      end = begin = rangeLength;  // a long line from an earlier block covers the range
      break;
    }
    // The last line that starts in the range ends at the first line break
    // from the range's last byte on.
    const void* newline = std::memchr(text + rangeLength - 1, '\n', got - (rangeLength - 1));
    // The search begins at the range's last byte, not after it: if that byte is the line break,
    // the line starting behind it is the next block's.
    if (newline != nullptr) {
      end = static_cast<std::size_t>(static_cast<const char*>(newline) - text) + 1;
      break;
    }
    // The last line of the file may lack a line break; it then ends with the file.
    if (from + got >= size) {
      end = got;
      break;
    }
    // Reached only when the last line has no end in the bytes read so far, so a block of short
    // lines does not come to this check.
    if (got - begin > kLongestBlock) {
      block.fileError =
          "a line is longer than " + std::to_string(kLongestBlock) + " bytes; is this a CSV file?";
      return;
    }
    // Doubling keeps the number of passes small for a long line: a later block of 1 MiB first
    // reads 1,052,673 bytes, then up to 2,105,346, but not past the size the file had when opened.
    length = static_cast<std::size_t>(std::min<std::uint64_t>(size - from, got * 2));
  }
  block.view = std::string_view(block.text.data() + begin, end - begin);
  // The range itself, without the byte before it or the line read on past its end. The ranges join
  // without gaps, so the sizes add up to the file's size less what precedes the rows.
  block.size = static_cast<std::size_t>(rangeEnd - block.start);
}

// Runs on a pool thread. An InputError is stored in the block instead of leaving the function, so
// that the taking thread can throw it in file order, after the rows of the earlier blocks have
// been consumed.
template <typename Row>
void ParseBlock(const PriceReader& layout, bool (PriceReader::*next)(Row&),
                ParsedBlock<Row>& block) {
  block.rows.clear();
  // Room for rows of 24 bytes or more at once: growing the vector row by
  // row would copy it and fault in fresh pages several times per block.
  block.rows.reserve(block.view.size() / 24 + 1);
  block.failed = false;
  // The block's reader has its own line count, last time and field buffer; what it takes from the
  // shared reader is read here and not changed.
  PriceReader rows(layout, block.view);
  try {
    Row row{};
    while ((rows.*next)(row)) {
      block.rows.push_back(row);
    }
  } catch (const InputError& error) {
    block.failed = true;
    block.errorLine = error.line();
    block.errorColumn = error.column();
    block.errorMessage = error.message();
  }
  // Set after a failure as well: the check against the block before needs the first row's time
  // even when a later row in this block is bad.
  block.first = rows.First();
  block.lines = rows.LineNumber();
}

// The calling thread hands out blocks, takes them back oldest first and calls consume itself, so
// consume needs no locking against other calls of its own. An error ends the run when its block is
// taken: rows of that block before the bad one are not delivered. When the source is read at
// positions, the reader itself does not move forward.
template <typename Row>
void ReadInParallel(PriceReader& reader, ThreadPool& pool, bool (PriceReader::*next)(Row&),
                    const std::function<void(std::vector<Row>&, std::uint64_t)>& consume,
                    std::size_t blockSize) {
  // Enough blocks in flight to keep every thread parsing while the oldest
  // is consumed; a few MiB each.
  const std::size_t inFlight = std::min<std::size_t>(std::max(pool.Threads(), 1u), 16) + 1;
  using Block = ParsedBlock<Row>;
  // Blocks come back here after consume returns, and their rows are cleared at the next parse. The
  // consumer must therefore move or copy what it wants to keep.
  std::vector<std::unique_ptr<Block>> spare;
  OrderedBlocks<Block> pending(pool);
  std::size_t lineBase = reader.LineNumber();
  std::uint64_t bytes = reader.BytesRead();
  double lastTime = 0;
  bool haveLast = false;
  const auto parse = [&reader, next](Block& block) { ParseBlock<Row>(reader, next, block); };
  const auto take = [&]() {
    std::unique_ptr<Block> block = pending.Take();
    // Checked first, because a block that could not be read was not parsed and its other results
    // may be left from an earlier use.
    if (!block->fileError.empty()) {
      throw InputError(reader.Name(), 0, 0, block->fileError);
    }
    // A first row earlier than the row before fails on its time, before
    // anything else in the block (as it does when read line by line).
    if (haveLast && block->first.known && block->first.time < lastTime) {
      throw InputError(reader.Name(), lineBase + block->first.line, block->first.column,
                       BackwardsMessage(block->first.text, lastTime));
    }
    if (block->failed) {
      throw InputError(reader.Name(), lineBase + block->errorLine, block->errorColumn,
                       block->errorMessage);
    }
    // A block may hold no row, when it has just blank lines or lies inside one long line; the last
    // time then stays that of an earlier block.
    if (!block->rows.empty()) {
      lastTime = block->rows.back().time;
      haveLast = true;
    }
    lineBase += block->lines;
    bytes += block->size;
    // Called for a block without rows too, so the byte count keeps moving; bytes already includes
    // this block.
    consume(block->rows, bytes);
    spare.push_back(std::move(block));
  };
  const auto fresh = [&spare]() {
    if (spare.empty()) {
      return std::make_unique<Block>();
    }
    std::unique_ptr<Block> block = std::move(spare.back());
    spare.pop_back();
    return block;
  };
  // A file is read at positions, each block by the thread that parses it:
  // it takes the lines that start in its range of bytes, the last one read
  // on past the range's end.
  ByteSource* source = reader.Source();
  std::size_t probe = 0;
  char none = 0;
  // A read of no bytes asks whether the source takes positions without moving it: a file answers
  // true, a pipe false.
  if (source != nullptr && source->ReadAt(0, &none, 0, probe)) {
    const std::uint64_t size = reader.TotalBytes();
    const std::uint64_t body = reader.BytesRead();
    const auto readAndParse = [&reader, next, source, body, size, blockSize](Block& block) {
      ReadBlockAt(*source, body, size, blockSize, block);
      if (block.fileError.empty()) {
        ParseBlock<Row>(reader, next, block);
      }
    };
    // Ranges are fixed by arithmetic alone, wherever lines break. With body 30, size 250 and
    // blocks of 100 they start at 30, 130 and 230, the last one 20 bytes long. With no bytes after
    // the header, no block is made.
    for (std::uint64_t start = body; start < size; start += blockSize) {
      std::unique_ptr<Block> block = fresh();
      block->start = start;
      block->first = {};
      pending.Push(std::move(block), readAndParse);
      // Waiting for the oldest block here bounds the memory in use when parsing is slower than
      // handing out ranges.
      while (pending.Pending() >= inFlight) {
        take();
      }
    }
    while (pending.Pending() > 0) {
      take();
    }
    return;
  }
  // From here the source is read in sequence by this thread and the pool only parses. Blocks are
  // cut at line breaks before they are handed out, so a parser does not have to look outside its
  // own text.
  std::vector<char> carry;
  for (;;) {
    std::unique_ptr<Block> block = fresh();
    // The unfinished line of the block before, then a block of the file.
    const std::size_t kept = carry.size();
    if (block->text.size() < kept + blockSize) {
      block->text.resize(kept + blockSize);
    }
    std::copy(carry.begin(), carry.end(), block->text.begin());
    std::size_t got = 0;
    // A pipe may return a few bytes at a time, so reads are repeated until the block is full or a
    // read gives nothing.
    while (got < blockSize) {
      const std::size_t n = reader.ReadRaw(block->text.data() + kept + got, blockSize - got);
      if (n == 0) {
        break;
      }
      got += n;
    }
    block->size = kept + got;
    carry.clear();
    // The end is recognised one round late, by a round that reads nothing. Its block then holds
    // what was carried over, which is a last line without a line break, or is empty.
    const bool atEnd = got == 0;
    if (!atEnd) {
      // The block ends at its last line break; the rest starts the next.
      const char* text = block->text.data();
      std::size_t cut = block->size;
      // For the text "1,2", "3,4" and "5," with a line break after the first two, cut stops at 8:
      // the block keeps two whole lines and "5," is carried over.
      while (cut > 0 && text[cut - 1] != '\n') {
        --cut;
      }
      // No line ends in this block, so the whole of it is carried and the next round adds to it.
      // The text grows by one block a round until a line break comes or the limit is passed.
      if (cut == 0) {
        if (block->size > kLongestBlock) {
          throw InputError(reader.Name(), lineBase + 1, 1,
                           "the line is longer than " + std::to_string(kLongestBlock) +
                               " bytes; is this a CSV file?");
        }
        carry.assign(text, text + block->size);
        spare.push_back(std::move(block));
        continue;
      }
      carry.assign(text + cut, text + block->size);
      // The carried bytes count with the block that parses them, so no byte enters the progress
      // count twice.
      block->size = cut;
    }
    if (block->size > 0) {
      block->view = std::string_view(block->text.data(), block->size);
      pending.Push(std::move(block), parse);
    }
    // In the middle of the input this makes room for one more block; at the end it takes back all
    // that are left.
    while (pending.Pending() >= inFlight || (atEnd && pending.Pending() > 0)) {
      take();
    }
    if (atEnd) {
      return;
    }
  }
}

}  // namespace

void ReadTicksInParallel(PriceReader& reader, ThreadPool& pool,
                         const std::function<void(std::vector<Quote>&, std::uint64_t)>& consume,
                         std::size_t blockSize) {
  ReadInParallel<Quote>(reader, pool, &PriceReader::NextTick, consume, blockSize);
}

void ReadBarsInParallel(PriceReader& reader, ThreadPool& pool,
                        const std::function<void(std::vector<Bar>&, std::uint64_t)>& consume,
                        std::size_t blockSize) {
  ReadInParallel<Bar>(reader, pool, &PriceReader::NextBar, consume, blockSize);
}

std::unique_ptr<ByteSource> OpenFile(const std::string& path) {
  return std::make_unique<FileBytes>(path);
}

// The source refers to the caller's bytes, which must stay in place as long as it is used.
std::unique_ptr<ByteSource> MemoryBytes(std::string_view bytes, bool positional) {
  return std::make_unique<MemoryBytesSource>(bytes, positional);
}

LineReader::LineReader(std::string name, std::unique_ptr<ByteSource> source)
    : name_(std::move(name)), source_(std::move(source)) {
  // A small file gets a buffer its size; a large one is read in blocks.
  const std::uint64_t size = source_->Size();
  // The extra byte leaves room for the read that returns 0 and shows the end, so a file read whole
  // does not make the buffer double: 5000 bytes get a buffer of 5001. A size of 0 may mean
  // unknown, as for a pipe, and gets a full block.
  buffer_.resize(size > 0 && size < kBlockSize ? std::max<std::size_t>(size + 1, 256) : kBlockSize);
  data_ = buffer_.data();
}

// Reads lines straight from bytes in memory. Being at the end from the start, it does not refill,
// so buffer_ stays unused and no line is refused for its length. The bytes must outlive the reader
// and its lines.
LineReader::LineReader(std::string name, std::string_view bytes)
    : name_(std::move(name)), data_(bytes.data()), end_(bytes.size()), atEnd_(true) {}

// Gives the next line without its LF or CR LF. The view points into the buffer, which a later call
// may move or enlarge, so it must be used before then. False means the end of the input.
bool LineReader::Next(std::string_view& line) {
  for (;;) {
    const char* start = data_ + begin_;
    const auto* newline = static_cast<const char*>(std::memchr(start, '\n', end_ - begin_));
    // At the end, leftover bytes form a last line. A file that ends in a line break has none left
    // over and so gives no empty extra line.
    if (newline != nullptr || (atEnd_ && begin_ < end_)) {
      const std::size_t length =
          newline != nullptr ? static_cast<std::size_t>(newline - start) : end_ - begin_;
      // The counts include the line break and the CR, so that BytesRead is a true position in the
      // bytes and can serve as the start of the rows.
      begin_ += newline != nullptr ? length + 1 : length;
      bytesRead_ += newline != nullptr ? length + 1 : length;
      line = std::string_view(start, length);
      if (!line.empty() && line.back() == '\r') {
        line.remove_suffix(1);
      }
      ++lineNumber_;
      return true;
    }
    if (atEnd_) {
      return false;
    }
    // Move the unfinished line to the front and read more after it.
    if (begin_ > 0) {
      std::memmove(buffer_.data(), buffer_.data() + begin_, end_ - begin_);
      end_ -= begin_;
      begin_ = 0;
    }
    if (end_ == buffer_.size()) {
      if (buffer_.size() >= kLongestLine) {
        // The line has not been counted yet; without this the error would name the line before.
        ++lineNumber_;
        Fail(1, "the line is longer than " + std::to_string(kLongestLine) +
                    " bytes; is this a CSV file?");
      }
      buffer_.resize(buffer_.size() * 2);
      // resize may move the bytes, and data_ must follow them.
      data_ = buffer_.data();
    }
    const std::size_t got = source_->Read(buffer_.data() + end_, buffer_.size() - end_);
    if (got == 0) {
      atEnd_ = true;
    }
    end_ += got;
  }
}

// Gives bytes without cutting lines, first those already buffered, which Peek or Next had read
// ahead, then the source directly. Lines taken this way are not counted in lineNumber_;
// ReadInParallel counts them itself.
std::size_t LineReader::ReadRaw(char* buffer, std::size_t size) {
  if (begin_ < end_) {
    const std::size_t n = std::min(size, end_ - begin_);
    std::memcpy(buffer, data_ + begin_, n);
    begin_ += n;
    bytesRead_ += n;
    return n;
  }
  if (atEnd_ || !source_) {
    return 0;
  }
  const std::size_t n = source_->Read(buffer, size);
  bytesRead_ += n;
  return n;
}

// Shows the coming bytes without using them up. Fewer than size come back only when the input ends
// before that. The view holds until a later Peek or Next moves or refills the buffer.
std::string_view LineReader::Peek(std::size_t size) {
  while (source_ && end_ - begin_ < size && !atEnd_) {
    if (begin_ > 0) {
      std::memmove(buffer_.data(), buffer_.data() + begin_, end_ - begin_);
      end_ -= begin_;
      begin_ = 0;
    }
    if (end_ == buffer_.size()) {
      buffer_.resize(std::max(buffer_.size() * 2, size));
      data_ = buffer_.data();
    }
    const std::size_t got = source_->Read(buffer_.data() + end_, buffer_.size() - end_);
    if (got == 0) {
      atEnd_ = true;
    }
    end_ += got;
  }
  return {data_ + begin_, std::min(size, end_ - begin_)};
}

// Passes over buffered bytes and no further, so a Peek of at least as many must come first.
void LineReader::Skip(std::size_t bytes) {
  const std::size_t n = std::min(bytes, end_ - begin_);
  begin_ += n;
  bytesRead_ += n;
}

// Throws with the number of the last line counted. Columns start at 1, which is why callers add 1
// to an offset.
void LineReader::Fail(std::size_t column, const std::string& message) const {
  throw InputError(name_, lineNumber_, column, message);
}

namespace {

// One copy per separator, so that each looks for a constant.
template <char kSeparator>
void SplitAt(std::string_view line, std::vector<Field>& fields, std::size_t limit) {
  const char separator = kSeparator;
  fields.clear();
  std::size_t start = 0;
  // Stops after limit fields and leaves the rest of the line unread; SplitRow depends on this to
  // save work on wide files. Quotes do not protect a separator. A separator at the very end gives
  // one more, empty field, so "1,2," has three.
  while (fields.size() < limit) {
    const std::size_t comma = line.find(separator, start);
    const std::size_t stop = comma == std::string_view::npos ? line.size() : comma;
    std::size_t first = start;
    std::size_t last = stop;
    while (first < last && (line[first] == ' ' || line[first] == '\t')) {
      ++first;
    }
    while (last > first && (line[last - 1] == ' ' || line[last - 1] == '\t')) {
      --last;
    }
    // One pair of quotes around the field is taken off, and the offset then points inside it: a
    // space followed by "1.1" in quotes gives the text 1.1 at offset 2, so errors point at the
    // text itself.
    if (last - first >= 2 && line[first] == '"' && line[last - 1] == '"') {
      ++first;
      --last;
    }
    fields.push_back(Field{line.substr(first, last - first), first});
    if (comma == std::string_view::npos) {
      return;
    }
    start = comma + 1;
  }
}

}  // namespace

// Chosen once and kept as a pointer, so the separator is not examined again for each row. A
// character not listed here splits at commas.
FieldSplitter SplitterFor(char separator) {
  switch (separator) {
    case ';':
      return &SplitAt<';'>;
    case '\t':
      return &SplitAt<'\t'>;
    case '|':
      return &SplitAt<'|'>;
    default:
      return &SplitAt<','>;
  }
}

void SplitFields(std::string_view line, std::vector<Field>& fields, std::size_t limit,
                 char separator) {
  SplitterFor(separator)(line, fields, limit);
}

// Settles the layout from the first bytes, then stands at the first row. Peek leaves the bytes in
// the buffer, so the rows in the sample are read again as rows, which also works for input that
// cannot be rewound.
PriceReader::PriceReader(std::string name, std::unique_ptr<ByteSource> source,
                         const PriceFormatOptions& options, ReaderMode mode)
    : lines_(std::move(name), std::move(source)), skipBadRows_(options.skipBadRows) {
  const std::string_view start = lines_.Peek(3);
  if (start.size() >= 3 && std::memcmp(start.data(), "\xEF\xBB\xBF", 3) == 0) {
    lines_.Skip(3);  // a byte order mark
  }
  const std::string_view sample = lines_.Peek(kSampleBytes);
  // A sample shorter than asked for holds the whole file. One of exactly kSampleBytes counts as
  // cut off, since more may follow.
  const bool whole = sample.size() < kSampleBytes;
  std::string_view line;
  if (!whole && sample.find('\n') == std::string_view::npos) {
    lines_.Next(line);  // a first line too long for any CSV file: that error, as ever
  }
  auto layout = std::make_shared<PriceLayout>();
  try {
    DetectLayout(lines_.Name(), sample, whole, options, mode == ReaderMode::Inspect, *layout);
  } catch (const InputError& error) {
    // Inspect mode keeps the error so that the caller still gets a reader to ask about; NextTick
    // and NextBar then give no rows.
    if (mode != ReaderMode::Inspect) {
      throw;
    }
    refusal_ = std::make_unique<InputError>(error);
  }
  layout_ = std::move(layout);
  // A file that runs newest first is read in that order in Inspect mode alone; otherwise times
  // must not go backwards.
  Configure(mode == ReaderMode::Inspect && layout_->newestFirst);
  if (layout_->header && !refusal_) {
    lines_.Next(line);
  }
}

// A reader for one block: it shares the settled layout and detects nothing. The direction comes
// from the other reader, because it depends on that reader's mode and not on the layout alone.
PriceReader::PriceReader(const PriceReader& layout, std::string_view body)
    : lines_(layout.lines_.Name(), body), layout_(layout.layout_) {
  Configure(layout.newestFirst_);
}

// Copies what every row needs out of the layout into members, so reading a row does not go through
// the pointer each time. Both constructors call it, which keeps a block's reader in step with the
// main one.
void PriceReader::Configure(bool newestFirst) {
  const PriceLayout& layout = *layout_;
  kind_ = layout.kind;
  separator_ = layout.separator;
  split_ = SplitterFor(separator_);
  timeColumn_ = layout.time;
  timeOfDayColumn_ = layout.timeOfDay;
  std::copy(std::begin(layout.prices), std::end(layout.prices), std::begin(columns_));
  std::copy(std::begin(layout.askPrices), std::end(layout.askPrices), std::begin(askColumns_));
  spreadColumn_ = layout.spread;
  askBars_ = layout.askBars;
  // Number and Time index the fields without a check of their own. They rely on this count lying
  // above every column index in use and on SplitRow refusing shorter rows.
  needed_ = layout.needed;
  headerFields_ = layout.names.size();
  newestFirst_ = newestFirst;
  bidName_ = layout.askFromSpread ? "price" : "bid";
  times_ = TimeParser(layout.times);
}

// Passes over empty lines, which LineReader has still counted, so the line numbers in errors stay
// those of the file.
inline bool PriceReader::NextLine() {
  for (;;) {
    if (!lines_.Next(line_)) {
      return false;
    }
    if (!line_.empty()) {
      return true;
    }
  }
}

inline void PriceReader::SplitRow() {
  // Split only as far as the last column the reader needs; count the rest.
  split_(line_, fields_, needed_);
  // Only a missing needed column is refused here. A row that has those but lacks some of the later
  // columns is accepted.
  if (fields_.size() < needed_) {
    lines_.Fail(line_.size() + 1,
                "the row has " + std::to_string(fields_.size()) + " fields, but " +
                    (layout_->namesGiven ? "--columns names " : "the header names ") +
                    std::to_string(headerFields_) + " columns");
  }
  // Starts at the end of the last needed field, or at its closing quote, so the separator found is
  // the one that follows it.
  const Field& last = fields_.back();
  std::size_t next = line_.find(separator_, last.offset + last.text.size());
  if (next != std::string_view::npos) [[unlikely]] {
    std::size_t count = needed_;
    std::size_t firstExtra = std::string_view::npos;
    for (; next != std::string_view::npos; next = line_.find(separator_, next + 1)) {
      // With three columns, all needed, the row 1,2,3,4 has its next separator at offset 5. The
      // count becomes 4, one more than the header has, and the first extra field is at offset 6,
      // reported as column 7.
      if (++count == headerFields_ + 1) {
        firstExtra = next + 1;
      }
    }
    if (count > headerFields_) {
      TooManyFields(count, firstExtra);
    }
  }
}

// Works out the likeliest reason before it throws. The row is split again in full, a cost paid
// only by a row that fails.
void PriceReader::TooManyFields(std::size_t count, std::size_t firstExtra) const {
  std::string message = "the row has " + std::to_string(count) + " fields, " +
                        (layout_->namesGiven ? "--columns " : "the header ") +
                        std::to_string(headerFields_);
  // 1,08493 where 1.08493 was meant: every field of digits, and more of them
  // than the header has columns.
  std::vector<Field> all;
  split_(line_, all, std::numeric_limits<std::size_t>::max());
  // A comma inside quotes also adds a field, so that cause is ruled out before decimal commas are
  // suspected.
  for (const Field& field : all) {
    if (field.text.starts_with('"') && !field.text.ends_with('"')) {
      lines_.Fail(field.offset + 1, QuotedFieldMessage(field.text));
    }
  }
  bool digits = true;
  // The first field is left out, since it often holds a time that is not all digits. A time
  // followed by 1,08493,1,08495 has digits alone in the other four fields and gets the hint.
  for (std::size_t f = 1; f < all.size() && digits; ++f) {
    digits = !all[f].text.empty() &&
             all[f].text.find_first_not_of("0123456789") == std::string_view::npos;
  }
  if (digits && separator_ == ',') {
    message +=
        ": are these decimal commas? Prices must be written with a decimal point (1.08493), "
        "the fields separated by commas";
  }
  lines_.Fail(firstExtra + 1, message);
}

double PriceReader::Number(int column, const char* what) {
  const Field& field = fields_[static_cast<std::size_t>(column)];
  double value = 0;
  const char* end = field.text.data() + field.text.size();
  const auto result = fast_float::from_chars(field.text.data(), end, value);
  // The number must use up the whole field, so 1.1x and an empty field are refused. The parser
  // also accepts words such as nan and inf, which the test for a finite value turns away.
  if (result.ec != std::errc() || result.ptr != end || !std::isfinite(value)) [[unlikely]] {
    BadNumber(field, what);
  }
  return value;
}

// Throws in every case, after parsing the field again to find out why Number refused it. Keeping
// this apart leaves the path for good numbers short.
void PriceReader::BadNumber(const Field& field, const char* what) const {
  if (field.text.starts_with('"') && !field.text.ends_with('"')) {
    lines_.Fail(field.offset + 1, QuotedFieldMessage(field.text));
  }
  double value = 0;
  const char* end = field.text.data() + field.text.size();
  const auto result = fast_float::from_chars(field.text.data(), end, value);
  // Tells an infinity written as a word from a number too large to hold: inf is "not a finite
  // number", while 1e999 is "out of range".
  const bool spelled = field.text.find_first_of("iInN") != std::string_view::npos;
  if (result.ptr == end && !spelled &&
      (result.ec == std::errc::result_out_of_range || !std::isfinite(value))) {
    lines_.Fail(field.offset + 1, std::string("the ") + what + " " + QuoteInput(field.text) +
                                      " is out of range: no price is that large");
  }
  std::string message =
      std::string("the ") + what + " " + QuoteInput(field.text) +
      (result.ptr == end && spelled ? " is not a finite number" : " is not a number");
  // In a file split at semicolons, 1,08493 stays one field and parsing stops at its comma, so the
  // hint is given here and not in TooManyFields.
  if (separator_ != ',' && field.text.find(',') != std::string_view::npos) {
    message += " (the tool reads a decimal point, not a decimal comma)";
  }
  lines_.Fail(field.offset + 1, message);
}

std::string PriceReader::TimeText() const {
  std::string text(fields_[static_cast<std::size_t>(timeColumn_)].text);
  if (timeOfDayColumn_ >= 0) {
    text += " ";
    text += fields_[static_cast<std::size_t>(timeOfDayColumn_)].text;
  }
  return text;
}

// Throws in every case, for the first reason that applies: a time that cannot be read, then one
// outside the clock, then one out of order. The later checks need a value that was parsed.
void PriceReader::BadTime(const Field& field, int problem, double time) {
  std::size_t offset = 0;
  if (problem != 0) {
    const std::string error =
        times_.Describe(static_cast<TimeParser::Error>(problem), field.text, offset);
    lines_.Fail(field.offset + offset + 1, error);
  }
  const Field& timeField = fields_[static_cast<std::size_t>(timeColumn_)];
  const std::string text = TimeText();
  if (time < kEarliestTime || time > kLatestTime) {
    lines_.Fail(timeField.offset + 1, OutsideClockMessage(text));
  }
  if (!first_.known) {
    first_ = FirstTime{true, time, lines_.LineNumber(), text, timeField.offset + 1};
  }
  if (newestFirst_) {
    lines_.Fail(timeField.offset + 1, "the time " + QuoteInput(text) +
                                          " goes forwards in a file that runs newest first: the "
                                          "row before was at " +
                                          FormatTime(lastTime_));
  }
  lines_.Fail(timeField.offset + 1, BackwardsMessage(text, lastTime_));
}

// Reads the row's time, from one column or from a date and a time of day, and requires it not to
// run against the file's direction. Equal times pass, so several ticks may share a moment.
double PriceReader::Time() {
  const Field& field = fields_[static_cast<std::size_t>(timeColumn_)];
  double time = 0;
  bool inTimeOfDay = false;
  const TimeParser::Error problem =
      timeOfDayColumn_ < 0
          ? times_.Parse(field.text, time)
          : times_.ParseJoined(field.text, fields_[static_cast<std::size_t>(timeOfDayColumn_)].text,
                               time, inTimeOfDay);
  if (problem != TimeParser::Error::None || time < kEarliestTime || time > kLatestTime ||
      (haveLast_ && (newestFirst_ ? time > lastTime_ : time < lastTime_))) [[unlikely]] {
    // A parse error may lie in either column; inTimeOfDay picks the one whose offset the error
    // should point to.
    BadTime(inTimeOfDay ? fields_[static_cast<std::size_t>(timeOfDayColumn_)] : field,
            static_cast<int>(problem), time);
  }
  if (!first_.known) [[unlikely]] {
    first_ = FirstTime{true, time, lines_.LineNumber(), TimeText(), field.offset + 1};
  }
  // Set before the prices of the row are read, so a row that fails later has already changed it.
  // Salvage restores it for that reason.
  lastTime_ = time;
  haveLast_ = true;
  return time;
}

// Reads one row and, if it is bad, records the error and returns false. The row may then be partly
// filled, so callers must read another before using it. Without restoring the last time, one wrong
// time far ahead would make the good rows after it look backwards.
template <typename Row>
bool PriceReader::Salvage(void (PriceReader::*read)(Row&), Row& row) {
  // A row left out leaves no trace: the next one is compared with the last
  // row kept.
  const double lastTime = lastTime_;
  const bool haveLast = haveLast_;
  try {
    (this->*read)(row);
    return true;
  } catch (const InputError& error) {
    lastTime_ = lastTime;
    haveLast_ = haveLast;
    skipped_.Add(error);
    return false;
  }
}

// Gives the next good tick, or false at the end of the input or when the layout was refused.
// Unless bad rows are skipped, an InputError passes to the caller.
bool PriceReader::NextTick(Quote& quote) {
  if (refusal_) {
    return false;
  }
  while (NextLine()) {
    if (!skipBadRows_) [[likely]] {
      ReadTick(quote);
      return true;
    }
    if (Salvage(&PriceReader::ReadTick, quote)) {
      return true;
    }
  }
  return false;
}

bool PriceReader::NextBar(Bar& bar) {
  if (refusal_) {
    return false;
  }
  while (NextLine()) {
    if (!skipBadRows_) [[likely]] {
      ReadBar(bar);
      return true;
    }
    if (Salvage(&PriceReader::ReadBar, bar)) {
      return true;
    }
  }
  return false;
}

inline void PriceReader::ReadTick(Quote& quote) {
  SplitRow();
  quote.time = Time();
  quote.bid = Number(columns_[0], bidName_);
  // A trades file has one price: the caller makes the ask from the spread.
  quote.ask = columns_[1] >= 0 ? Number(columns_[1], "ask") : std::nan("");
  // With the check against the ask below, this also keeps the ask above zero.
  if (!(quote.bid > 0)) {
    lines_.Fail(fields_[static_cast<std::size_t>(columns_[0])].offset + 1,
                std::string("the ") + bidName_ + " must be above zero");
  }
  // In a trades file the ask is NaN, and a comparison with NaN is false, so such a row passes.
  // Equal prices pass as well.
  if (quote.bid > quote.ask) {
    lines_.Fail(fields_[static_cast<std::size_t>(columns_[0])].offset + 1,
                "the bid " + QuoteInput(fields_[static_cast<std::size_t>(columns_[0])].text) +
                    " is above the ask " +
                    QuoteInput(fields_[static_cast<std::size_t>(columns_[1])].text));
  }
}

// Reads the fields in a fixed order and then checks them, so a bar with several faults reports an
// unreadable field of the bid bar before a price that contradicts another.
inline void PriceReader::ReadBar(Bar& bar) {
  SplitRow();
  bar.time = Time();
  bar.open = Number(columns_[0], "open");
  bar.high = Number(columns_[1], "high");
  bar.low = Number(columns_[2], "low");
  bar.close = Number(columns_[3], "close");
  // NaN marks a bar without a spread of its own, which a spread of 0 could not be told from.
  bar.spread = spreadColumn_ >= 0 ? Number(spreadColumn_, "spread") : std::nan("");
  const auto column = [this](int index) {
    return fields_[static_cast<std::size_t>(index)].offset + 1;
  };
  if (!(bar.low > 0)) {
    lines_.Fail(column(columns_[2]), "the low must be above zero");
  }
  // Together with the checks on the low, this gives low <= open and close <= high, with all four
  // above zero. Equal prices are allowed, so a bar with no movement passes.
  if (bar.high < bar.open || bar.high < bar.close || bar.high < bar.low) {
    lines_.Fail(column(columns_[1]), "the high is below the open, the low or the close of its bar");
  }
  if (bar.low > bar.open || bar.low > bar.close) {
    lines_.Fail(column(columns_[2]), "the low is above the open or the close of its bar");
  }
  if (spreadColumn_ >= 0 && bar.spread < 0) {
    lines_.Fail(column(spreadColumn_), "the spread must not be negative");
  }
  if (!askBars_) {
    // NaN tells the caller that the file has no ask bar.
    bar.askOpen = bar.askHigh = bar.askLow = bar.askClose = std::nan("");
    return;
  }
  bar.askOpen = Number(askColumns_[0], "ask open");
  bar.askHigh = Number(askColumns_[1], "ask high");
  bar.askLow = Number(askColumns_[2], "ask low");
  bar.askClose = Number(askColumns_[3], "ask close");
  if (bar.askHigh < bar.askOpen || bar.askHigh < bar.askClose || bar.askHigh < bar.askLow) {
    lines_.Fail(column(askColumns_[1]),
                "the ask high is below the open, the low or the close of its ask bar");
  }
  if (bar.askLow > bar.askOpen || bar.askLow > bar.askClose) {
    lines_.Fail(column(askColumns_[2]),
                "the ask low is above the open or the close of its ask bar");
  }
  // The ask is never below the bid, so neither is any of its bar's prices.
  const double bids[4] = {bar.open, bar.high, bar.low, bar.close};
  const double asks[4] = {bar.askOpen, bar.askHigh, bar.askLow, bar.askClose};
  constexpr const char* kParts[4] = {"open", "high", "low", "close"};
  for (int i = 0; i < 4; ++i) {
    // Compares like with like, open with open and so on. As the bid low is above zero, the ask
    // prices that pass are too, so they have no such check of their own.
    if (bids[i] > asks[i]) {
      lines_.Fail(column(columns_[i]),
                  std::string("the bid ") + kParts[i] + " " +
                      QuoteInput(fields_[static_cast<std::size_t>(columns_[i])].text) +
                      " is above the ask " + kParts[i] + " " +
                      QuoteInput(fields_[static_cast<std::size_t>(askColumns_[i])].text));
    }
  }
}

// Reads an orders file whole and returns it sorted by time. Unlike price rows, orders may stand in
// any order in the file. Extra fields in a row are ignored, and a row that cannot be read ends the
// reading.
std::vector<OrderRequest> ReadOrders(const std::string& name, std::unique_ptr<ByteSource> source) {
  LineReader lines(name, std::move(source));
  std::vector<Field> fields;
  const Header header = ReadHeader(lines, fields, "time and type");
  // Takes the first of time, timestamp and date that the header has, in that order of preference,
  // wherever they stand.
  int timeColumn = header.Find("time");
  if (timeColumn < 0) {
    timeColumn = header.Find("timestamp");
  }
  if (timeColumn < 0) {
    timeColumn = header.Find("date");
  }
  const int typeColumn = header.Find("type");
  if (timeColumn < 0 || typeColumn < 0) {
    lines.Fail(1,
               "unknown column layout: an orders file names the columns time and type "
               "(type is buy or sell)");
  }
  const auto needed = static_cast<std::size_t>(std::max(timeColumn, typeColumn)) + 1;
  TimeParser times;
  std::vector<OrderRequest> orders;
  std::string_view line;
  while (lines.Next(line)) {
    if (line.empty()) {
      continue;
    }
    SplitFields(line, fields);
    if (fields.size() < needed) {
      lines.Fail(line.size() + 1, "the row has " + std::to_string(fields.size()) +
                                      " fields, but the header names " +
                                      std::to_string(header.names.size()) + " columns");
    }
    const Field& timeField = fields[static_cast<std::size_t>(timeColumn)];
    const Field& typeField = fields[static_cast<std::size_t>(typeColumn)];
    // The line number stays with the order, so its place in the file is still known after the
    // sort.
    OrderRequest order{0, 0, lines.LineNumber()};
    std::string error;
    std::size_t offset = 0;
    if (!times.Parse(timeField.text, order.time, error, offset)) {
      lines.Fail(timeField.offset + offset + 1, error);
    }
    if (order.time < kEarliestTime || order.time > kLatestTime) {
      lines.Fail(timeField.offset + 1, OutsideClockMessage(timeField.text));
    }
    // Compared in lower case, so BUY and Sell are accepted.
    const std::string type = LowerAscii(typeField.text);
    if (type == "buy") {
      order.type = 0;
    } else if (type == "sell") {
      order.type = 1;
    } else {
      lines.Fail(typeField.offset + 1,
                 "the order type " + QuoteInput(typeField.text) + " is neither buy nor sell");
    }
    orders.push_back(order);
  }
  // A stable sort keeps orders of the same time in the order the file gives them.
  std::stable_sort(orders.begin(), orders.end(),
                   [](const OrderRequest& a, const OrderRequest& b) { return a.time < b.time; });
  return orders;
}

}  // namespace tarnvex::replay
