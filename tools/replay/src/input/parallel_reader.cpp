#include "input/parallel_reader.h"

#include <tarnvex/replay/errors.h>

#include <algorithm>
#include <cstring>
#include <functional>

#include "input/times/time_parser.h"
#include "util/ordered_blocks.h"

namespace tarnvex::replay {
namespace {

constexpr std::size_t kLongestBlock = std::size_t{64} << 20;
// Pages of a mapped file go back in runs at least this long: each release
// interrupts every processor the threads have run on (to forget the pages),
// which many small ones would pay for again and again.
constexpr std::size_t kReleaseRun = std::size_t{1} << 20;

// One block of the file and what its parse gave. Blocks are recycled, so
// their memory is allocated (and faulted in) once.
template <typename Row>
struct ParsedBlock {
  std::vector<char> text;
  std::string_view view;    // the block's lines
  std::uint64_t start = 0;  // read at a position: the lines starting from here on
  std::string fileError;    // the file itself failed (it shrank while read)
  std::size_t size = 0;
  std::vector<Row> rows;
  std::size_t lines = 0;
  bool failed = false;
  std::size_t errorLine = 0, errorColumn = 0;
  std::string errorMessage;
  // The block's last lines look like a footer: its rows end at the one
  // that failed (the error above), unless a later block holds rows.
  std::vector<SkippedLine> footer;  // lines from the block's first
  PriceReader::FirstTime first;     // of the first row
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
  std::size_t length = static_cast<std::size_t>(std::min(size, rangeEnd + 4096) - from);
  std::size_t got = 0;
  std::size_t begin = 0;
  std::size_t end = 0;
  for (;;) {
    if (block.text.size() < length) {
      block.text.resize(length);
    }
    std::size_t more = 0;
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
    if (begin == 1 && text[0] != '\n') {
      const void* newline = std::memchr(text, '\n', got);
      begin = newline == nullptr
                  ? got
                  : static_cast<std::size_t>(static_cast<const char*>(newline) - text) + 1;
    }
    const auto rangeLength = static_cast<std::size_t>(rangeEnd - from);
    if (begin >= rangeLength) {
      end = begin = rangeLength;  // a long line from an earlier block covers the range
      break;
    }
    // The last line that starts in the range ends at the first line break
    // from the range's last byte on.
    const void* newline = std::memchr(text + rangeLength - 1, '\n', got - (rangeLength - 1));
    if (newline != nullptr) {
      end = static_cast<std::size_t>(static_cast<const char*>(newline) - text) + 1;
      break;
    }
    if (from + got >= size) {
      end = got;
      break;
    }
    if (got - begin > kLongestBlock) {
      block.fileError =
          "a line is longer than " + std::to_string(kLongestBlock) + " bytes; is this a CSV file?";
      return;
    }
    length = static_cast<std::size_t>(std::min<std::uint64_t>(size - from, got * 2));
  }
  block.view = std::string_view(block.text.data() + begin, end - begin);
  block.size = static_cast<std::size_t>(rangeEnd - block.start);
}

// Finds the lines that start in [block.start, block.start + blockSize) of
// a mapped file of size bytes, the last one read to its end, in place. A
// file that has shrunk since it was mapped is an error of its own, found
// once the block has been parsed (see ByteSource::Shrank).
template <typename Block>
void CutBlockIn(std::string_view map, std::uint64_t body, std::size_t blockSize, Block& block) {
  block.fileError.clear();
  const std::uint64_t size = map.size();
  const std::uint64_t rangeEnd = std::min(size, block.start + blockSize);
  block.size = static_cast<std::size_t>(rangeEnd - block.start);
  // The first block starts where the rows do, at the start of a line (after
  // a header, or a byte order mark); a later one at the first line that
  // starts in its range, after a line break from the byte before it on.
  std::uint64_t begin = block.start;
  if (block.start > body) {
    const auto from = static_cast<std::size_t>(block.start - 1);
    const void* newline = std::memchr(map.data() + from, '\n', rangeEnd - from);
    begin = newline == nullptr
                ? rangeEnd
                : static_cast<std::size_t>(static_cast<const char*>(newline) - map.data()) + 1;
  }
  if (begin >= rangeEnd) {
    // A long line from an earlier block covers the range.
    block.view = map.substr(static_cast<std::size_t>(rangeEnd), 0);
    return;
  }
  // The last line that starts in the range ends at the first line break
  // from the range's last byte on.
  const auto last = static_cast<std::size_t>(rangeEnd - 1);
  const std::size_t searched = std::min<std::uint64_t>(size, begin + kLongestBlock) - last;
  const void* newline = std::memchr(map.data() + last, '\n', searched);
  std::uint64_t end = size;
  if (newline != nullptr) {
    end = static_cast<std::size_t>(static_cast<const char*>(newline) - map.data()) + 1;
  } else if (last + searched < size) {
    block.fileError =
        "a line is longer than " + std::to_string(kLongestBlock) + " bytes; is this a CSV file?";
    return;
  }
  block.view = map.substr(static_cast<std::size_t>(begin), static_cast<std::size_t>(end - begin));
}

template <typename Row>
void ParseBlock(const PriceReader& layout, bool (PriceReader::*next)(Row&),
                ParsedBlock<Row>& block) {
  block.rows.clear();
  // Room for rows of 24 bytes or more at once: growing the vector row by
  // row would copy it and fault in fresh pages several times per block.
  block.rows.reserve(block.view.size() / 24 + 1);
  block.failed = false;
  block.footer.clear();
  PriceReader rows(layout, block.view);
  try {
    Row row{};
    while ((rows.*next)(row)) {
      block.rows.push_back(row);
    }
  } catch (const InputError& error) {
    block.errorLine = error.line();
    block.errorColumn = error.column();
    block.errorMessage = error.Marked();
    if (rows.EndsInFooter()) {
      block.footer = rows.Footer();
    } else {
      block.failed = true;
    }
  }
  block.first = rows.First();
  block.lines = rows.LineNumber();
}

template <typename Row>
void ReadInParallel(PriceReader& reader, ThreadPool& pool, bool (PriceReader::*next)(Row&),
                    const std::function<void(std::vector<Row>&, std::uint64_t)>& consume,
                    std::size_t blockSize) {
  // Enough blocks in flight to keep every thread parsing while the oldest
  // is consumed; a few MiB each.
  const std::size_t inFlight = std::min<std::size_t>(std::max(pool.Threads(), 1u), 16) + 1;
  using Block = ParsedBlock<Row>;
  std::vector<std::unique_ptr<Block>> spare;
  OrderedBlocks<Block> pending(pool);
  std::size_t lineBase = reader.LineNumber();
  std::uint64_t bytes = reader.BytesRead();
  double lastTime = 0;
  bool haveLast = false;
  // A footer the blocks taken end in, and the error of its first line,
  // which is the file's error if any row follows.
  std::vector<SkippedLine> footer;
  std::unique_ptr<InputError> beforeFooter;
  const auto parse = [&reader, next](Block& block) { ParseBlock<Row>(reader, next, block); };
  const auto take = [&]() {
    std::unique_ptr<Block> block = pending.Take();
    if (!block->fileError.empty()) {
      throw InputError(reader.Name(), 0, 0, block->fileError);
    }
    // Below lines like a footer, only more of them and blank lines.
    if (beforeFooter && (block->failed || !block->rows.empty() ||
                         footer.size() + block->footer.size() > kMostFooterLines)) {
      throw InputError(*beforeFooter);
    }
    // A first row earlier than the row before fails on its time, before
    // anything else in the block (as it does when read line by line).
    if (haveLast && block->first.known && block->first.time < lastTime) {
      throw InputError(reader.Name(), lineBase + block->first.line, block->first.column,
                       reader.OutOfOrder(block->first.text, block->first.time, lastTime));
    }
    if (block->failed) {
      throw InputError(reader.Name(), lineBase + block->errorLine, block->errorColumn,
                       block->errorMessage);
    }
    if (!block->rows.empty()) {
      lastTime = block->rows.back().time;
      haveLast = true;
    }
    if (!block->footer.empty() && !beforeFooter) {
      beforeFooter = std::make_unique<InputError>(reader.Name(), lineBase + block->errorLine,
                                                  block->errorColumn, block->errorMessage);
    }
    for (SkippedLine& line : block->footer) {
      line.number += lineBase;
      footer.push_back(std::move(line));
    }
    lineBase += block->lines;
    bytes += block->size;
    consume(block->rows, bytes);
    const std::uint64_t start = block->start;
    spare.push_back(std::move(block));
    return start;
  };
  const auto fresh = [&spare]() {
    if (spare.empty()) {
      return std::make_unique<Block>();
    }
    std::unique_ptr<Block> block = std::move(spare.back());
    spare.pop_back();
    return block;
  };
  // The blocks of the bytes [from, to), one range of blockSize each, given
  // to work on the pool and taken in order, at most inFlight at a time.
  const auto inRanges = [&](std::uint64_t from, std::uint64_t to,
                            const std::function<void(Block&)>& work, const auto& takeOne) {
    for (std::uint64_t start = from; start < to; start += blockSize) {
      std::unique_ptr<Block> block = fresh();
      block->start = start;
      block->first = {};
      pending.Push(std::move(block), work);
      while (pending.Pending() >= inFlight) {
        takeOne();
      }
    }
    while (pending.Pending() > 0) {
      takeOne();
    }
  };
  // A file is cut into blocks by the threads that parse them: each block
  // takes the lines that start in its range of bytes, the last one read on
  // past the range's end. A mapped file is parsed in place, and its pages
  // go back once the rows before them are taken.
  ByteSource* source = reader.Source();
  const std::string_view mapped = source != nullptr ? source->Mapped() : std::string_view();
  if (!mapped.empty()) {
    const std::uint64_t body = reader.BytesRead();
    const auto cutAndParse = [&reader, next, source, mapped, body, blockSize](Block& block) {
      CutBlockIn(mapped, body, blockSize, block);
      if (block.fileError.empty()) {
        ParseBlock<Row>(reader, next, block);
      }
      // Up to the last byte the block looked at.
      std::uint64_t end = block.start + block.size;
      if (!block.view.empty()) {
        end = static_cast<std::uint64_t>(block.view.data() - mapped.data()) + block.view.size();
      }
      std::uint64_t now = 0;
      if (source->Shrank(end, now)) {
        block.fileError = "the file shrank while it was read: it had " +
                          std::to_string(mapped.size()) + " bytes, now " + std::to_string(now);
      }
      // A large block's own pages at once; the others' pages, and those a
      // block shares with the blocks beside it, once they are taken.
      if (block.view.size() >= kReleaseRun) {
        const auto begin = static_cast<std::uint64_t>(block.view.data() - mapped.data());
        source->Release(begin, begin + block.view.size());
      }
    };
    // Every later block starts after the start of the one taken.
    std::uint64_t released = 0;
    const auto takeAndRelease = [&]() {
      const std::uint64_t start = take();
      if (start - released >= kReleaseRun) {
        source->Release(released, start);
        released = start;
      }
    };
    inRanges(body, mapped.size(), cutAndParse, takeAndRelease);
    reader.SetFooter(std::move(footer));
    return;
  }
  std::size_t probe = 0;
  char none = 0;
  if (source != nullptr && source->ReadAt(0, &none, 0, probe)) {
    const std::uint64_t size = reader.TotalBytes();
    const std::uint64_t body = reader.BytesRead();
    const auto readAndParse = [&reader, next, source, body, size, blockSize](Block& block) {
      ReadBlockAt(*source, body, size, blockSize, block);
      if (block.fileError.empty()) {
        ParseBlock<Row>(reader, next, block);
      }
    };
    inRanges(body, size, readAndParse, take);
    reader.SetFooter(std::move(footer));
    return;
  }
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
    while (got < blockSize) {
      const std::size_t n = reader.ReadRaw(block->text.data() + kept + got, blockSize - got);
      if (n == 0) {
        break;
      }
      got += n;
    }
    block->size = kept + got;
    carry.clear();
    const bool atEnd = got == 0;
    if (!atEnd) {
      // The block ends at its last line break; the rest starts the next.
      const char* text = block->text.data();
      std::size_t cut = block->size;
      while (cut > 0 && text[cut - 1] != '\n') {
        --cut;
      }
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
      block->size = cut;
    }
    if (block->size > 0) {
      block->view = std::string_view(block->text.data(), block->size);
      pending.Push(std::move(block), parse);
    }
    while (pending.Pending() >= inFlight || (atEnd && pending.Pending() > 0)) {
      take();
    }
    if (atEnd) {
      reader.SetFooter(std::move(footer));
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

void ReadStampedTicksInParallel(
    PriceReader& reader, ThreadPool& pool,
    const std::function<void(std::vector<Stamped<Quote>>&, std::uint64_t)>& consume,
    std::size_t blockSize) {
  ReadInParallel<Stamped<Quote>>(reader, pool, &PriceReader::NextStampedTick, consume, blockSize);
}

void ReadStampedBarsInParallel(
    PriceReader& reader, ThreadPool& pool,
    const std::function<void(std::vector<Stamped<Bar>>&, std::uint64_t)>& consume,
    std::size_t blockSize) {
  ReadInParallel<Stamped<Bar>>(reader, pool, &PriceReader::NextStampedBar, consume, blockSize);
}

}  // namespace tarnvex::replay
