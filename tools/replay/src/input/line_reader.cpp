/*
 * Hands out lines as views into one buffer, or into bytes already in memory. The bytes from begin_
 * to end_ are read but not yet taken; Next, ReadRaw and Skip move begin_ forward, while Peek
 * leaves them in place. When a line is incomplete, its start is moved to the front and more is
 * read behind it. A view from Next or Peek therefore holds only until a later call moves or grows
 * the buffer.
 */
#include "input/line_reader.h"

#include <tarnvex/replay/errors.h>

#include <algorithm>
#include <cstring>

namespace tarnvex::replay {
namespace {

constexpr std::size_t kBlockSize = std::size_t{1} << 20;
constexpr std::size_t kLongestLine = std::size_t{1} << 20;

}  // namespace

LineReader::LineReader(std::string name, std::unique_ptr<ByteSource> source)
    : name_(std::move(name)), source_(std::move(source)) {
  // A small file gets a buffer its size; a large one is read in blocks.
  const std::uint64_t size = source_->Size();
  // The extra byte leaves room for the read that returns 0, so a file of 1000 bytes fits in 1001
  // without the buffer being doubled. A size of 0 gets a full block.
  buffer_.resize(size > 0 && size < kBlockSize ? std::max<std::size_t>(size + 1, 256) : kBlockSize);
  data_ = buffer_.data();
}

// With atEnd_ set from the start, no path reads from the absent source or touches the empty
// buffer_.
LineReader::LineReader(std::string name, std::string_view bytes)
    : name_(std::move(name)), data_(bytes.data()), end_(bytes.size()), atEnd_(true) {
  if (data_ == nullptr) {
    data_ = "";  // no bytes, but memchr is never given a null pointer
  }
}

bool LineReader::Next(std::string_view& line) {
  for (;;) {
    const char* start = data_ + begin_;
    const auto* newline = static_cast<const char*>(std::memchr(start, '\n', end_ - begin_));
    // At the end, leftover bytes form a last line without a newline. A file that ends in a newline
    // gives no extra empty line.
    if (newline != nullptr || (atEnd_ && begin_ < end_)) {
      const std::size_t length =
          newline != nullptr ? static_cast<std::size_t>(newline - start) : end_ - begin_;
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
        // Counts the unfinished line, so that the error names it and not the one before.
        ++lineNumber_;
        Fail(1, "the line is longer than " + std::to_string(kLongestLine) +
                    " bytes; is this a CSV file?");
      }
      buffer_.resize(buffer_.size() * 2);
      data_ = buffer_.data();
    }
    const std::size_t got = source_->Read(buffer_.data() + end_, buffer_.size() - end_);
    if (got == 0) {
      atEnd_ = true;
    }
    end_ += got;
  }
}

// May return less than size: buffered bytes are given alone, and the source is read only once they
// are used up. Line numbers do not advance.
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

std::string_view LineReader::Peek(std::size_t size) {
  while (source_ && end_ - begin_ < size && !atEnd_) {
    if (begin_ > 0) {
      std::memmove(buffer_.data(), buffer_.data() + begin_, end_ - begin_);
      end_ -= begin_;
      begin_ = 0;
    }
    if (end_ == buffer_.size()) {
      // Grows to at least size in one go; the limit on line length does not apply here.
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

void LineReader::Skip(std::size_t bytes) {
  // Only buffered bytes can be skipped, so a larger count stops at end_.
  const std::size_t n = std::min(bytes, end_ - begin_);
  begin_ += n;
  bytesRead_ += n;
}

void LineReader::Fail(std::size_t column, const std::string& message) const {
  throw InputError(name_, lineNumber_, column, message);
}
}  // namespace tarnvex::replay
