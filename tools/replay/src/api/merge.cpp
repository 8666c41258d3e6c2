// merge: the parts of a sweep run on other machines ranked together.
#include <tarnvex/replay/replay.h>

#include <memory>

#include "analysis/part_reader.h"
#include "analysis/parts.h"
#include "analysis/ranking.h"
#include "input/byte_source.h"

namespace tarnvex::replay {

SweepPart ReadPart(const std::string& file, const std::string& text) {
  const std::unique_ptr<ByteSource> source = MemoryBytes(text);
  return ReadPartFrom(file, *source);
}

SweepPart ReadPartFile(const std::string& file) {
  const std::unique_ptr<ByteSource> source = OpenFile(file);
  return ReadPartFrom(file, *source);
}

SweepTable MergeParts(std::vector<SweepPart> parts, const std::vector<std::string>& files) {
  SweepTable table = JoinParts(std::move(parts), files);
  RankSweep(table);
  return table;
}

}  // namespace tarnvex::replay
