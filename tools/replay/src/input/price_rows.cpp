#include "input/price_rows.h"

#include <tarnvex/replay/errors.h>

#include <algorithm>

#include "input/parallel_reader.h"

namespace tarnvex::replay {
namespace {

constexpr std::size_t kRowsAtOnce = 16384;

// The next row, or false at the end of the rows, which a footer may make.
template <typename Row>
bool NextRow(PriceReader& reader, bool (PriceReader::*next)(Row&), Row& row) {
  try {
    return (reader.*next)(row);
  } catch (const InputError& error) {
    if (error.line() == 0 || error.line() != reader.LineNumber() || !reader.EndsInFooter()) {
      throw;
    }
    return false;
  }
}

template <typename Row>
void ReadSerially(PriceReader& reader, bool (PriceReader::*next)(Row&),
                  const ConsumeRows<Row>& consume) {
  std::vector<Row> rows;
  rows.reserve(kRowsAtOnce);
  Row row{};
  while (NextRow(reader, next, row)) {
    rows.push_back(row);
    if (rows.size() == kRowsAtOnce) {
      consume(rows, reader.BytesRead());
      rows.clear();
      rows.reserve(kRowsAtOnce);
    }
  }
  if (!rows.empty()) {
    consume(rows, reader.BytesRead());
  }
}

// A file that runs newest first, in time order: its rows are read as they
// run (errors are at the file's own lines), then handed over from the last
// one read. It is held whole for that: 24 bytes a tick, 80 a bar.
template <typename Row>
void ReadReversed(PriceReader& reader, bool (PriceReader::*next)(Row&),
                  const ConsumeRows<Row>& consume) {
  std::vector<Row> all;
  Row row{};
  while (NextRow(reader, next, row)) {
    all.push_back(row);
  }
  std::reverse(all.begin(), all.end());
  std::vector<Row> rows;
  for (std::size_t from = 0; from < all.size(); from += kRowsAtOnce) {
    const std::size_t to = std::min(all.size(), from + kRowsAtOnce);
    rows.assign(all.begin() + static_cast<std::ptrdiff_t>(from),
                all.begin() + static_cast<std::ptrdiff_t>(to));
    consume(rows, reader.BytesRead());
  }
}

}  // namespace

void FileRows::ReadTicks(ThreadPool& pool, const ConsumeRows<Quote>& consume) {
  if (reader_.Layout().newestFirst) {
    ReadReversed<Quote>(reader_, &PriceReader::NextTick, consume);
  } else if (reader_.SkipsBadRows()) {
    ReadSerially<Quote>(reader_, &PriceReader::NextTick, consume);
  } else {
    ReadTicksInParallel(reader_, pool, consume);
  }
}

void FileRows::ReadBars(ThreadPool& pool, const ConsumeRows<Bar>& consume) {
  if (reader_.Layout().newestFirst) {
    ReadReversed<Bar>(reader_, &PriceReader::NextBar, consume);
  } else if (reader_.SkipsBadRows()) {
    ReadSerially<Bar>(reader_, &PriceReader::NextBar, consume);
  } else {
    ReadBarsInParallel(reader_, pool, consume);
  }
}

}  // namespace tarnvex::replay
