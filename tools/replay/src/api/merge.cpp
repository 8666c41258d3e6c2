// merge: the parts of a sweep run on other machines ranked together.
#include <tarnvex/replay/replay.h>

#include "analysis/parts.h"
#include "analysis/ranking.h"

namespace tarnvex::replay {

SweepTable MergeParts(std::vector<SweepPart> parts, const std::vector<std::string>& files) {
  SweepTable table = JoinParts(std::move(parts), files);
  RankSweep(table);
  return table;
}

}  // namespace tarnvex::replay
