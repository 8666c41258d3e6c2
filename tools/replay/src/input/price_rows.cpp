#include "input/price_rows.h"

#include "input/parallel_reader.h"

namespace tarnvex::replay {
namespace {

constexpr std::size_t kRowsAtOnce = 16384;

template <typename Row>
void ReadSerially(PriceReader& reader, bool (PriceReader::*next)(Row&),
                  const ConsumeRows<Row>& consume) {
  std::vector<Row> rows;
  rows.reserve(kRowsAtOnce);
  Row row{};
  while ((reader.*next)(row)) {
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

}  // namespace

void FileRows::ReadTicks(ThreadPool& pool, const ConsumeRows<Quote>& consume) {
  if (reader_.SkipsBadRows()) {
    ReadSerially<Quote>(reader_, &PriceReader::NextTick, consume);
  } else {
    ReadTicksInParallel(reader_, pool, consume);
  }
}

void FileRows::ReadBars(ThreadPool& pool, const ConsumeRows<Bar>& consume) {
  if (reader_.SkipsBadRows()) {
    ReadSerially<Bar>(reader_, &PriceReader::NextBar, consume);
  } else {
    ReadBarsInParallel(reader_, pool, consume);
  }
}

}  // namespace tarnvex::replay
