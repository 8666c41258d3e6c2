/*
 * Picks how a price file is read and keeps the tally of rows left out. A reader that skips bad
 * rows goes through ReadSerially on the calling thread, any other to the parallel reader. The
 * tally grows while rows are read, so Print gives the full count only after the last one.
 */
#include "input/skipped_rows.h"

#include "input/csv_reader.h"
#include "util/thread_pool.h"

namespace tarnvex::replay {
namespace {

constexpr std::size_t kRowsAtOnce = 16384;

template <typename Row>
void ReadSerially(PriceReader& reader, bool (PriceReader::*next)(Row&),
                  const std::function<void(std::vector<Row>&, std::uint64_t)>& consume) {
  std::vector<Row> rows;
  rows.reserve(kRowsAtOnce);
  Row row{};
  while ((reader.*next)(row)) {
    rows.push_back(row);
    if (rows.size() == kRowsAtOnce) {
      consume(rows, reader.BytesRead());
      // consume may have swapped the vector for another, so it is emptied and given its room
      // again.
      rows.clear();
      rows.reserve(kRowsAtOnce);
    }
  }
  if (!rows.empty()) {
    consume(rows, reader.BytesRead());
  }
}

}  // namespace

void SkippedRows::Add(const InputError& error) {
  ++count;
  // With seven bad rows count is 7 and five errors are kept, which Print shows as "the first".
  if (first.size() < kShown) {
    first.push_back(error);
  }
}

void SkippedRows::Print(std::ostream& out, const std::string& name) const {
  out << "tarnvex-replay: left out " << count << " bad row" << (count == 1 ? "" : "s") << " of "
      << name << " (--skip-bad-rows)" << (count > first.size() ? "; the first:" : ":") << "\n";
  for (const InputError& error : first) {
    out << "  " << error.what() << "\n";
  }
}

void ReadTicks(PriceReader& reader, ThreadPool& pool,
               const std::function<void(std::vector<Quote>&, std::uint64_t)>& consume) {
  if (reader.SkipsBadRows()) {
    ReadSerially<Quote>(reader, &PriceReader::NextTick, consume);
  } else {
    ReadTicksInParallel(reader, pool, consume);
  }
}

void ReadBars(PriceReader& reader, ThreadPool& pool,
              const std::function<void(std::vector<Bar>&, std::uint64_t)>& consume) {
  if (reader.SkipsBadRows()) {
    ReadSerially<Bar>(reader, &PriceReader::NextBar, consume);
  } else {
    ReadBarsInParallel(reader, pool, consume);
  }
}

}  // namespace tarnvex::replay
