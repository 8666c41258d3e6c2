// A sweep shared out among processes or machines: each part replays every
// N-th combination and writes its rows, unranked, with what identifies the
// sweep; merge checks that it has every part of one sweep once and ranks
// them together into exactly what one process prints.
#pragma once

#include <tarnvex/replay/prices.h>
#include <tarnvex/replay/request.h>
#include <tarnvex/replay/results.h>
#include <tarnvex/replay/settings.h>

#include <optional>
#include <span>
#include <string>
#include <vector>

namespace tarnvex::replay {

// Everything a sweep's results depend on.
struct SweepDefinition {
  Settings base;
  std::span<const OrderRequest> orders;
  std::string prices;  // what PriceFileIdentity says of the price file
  double spreadPoints = 0;
  BrokerRules broker;
  // The axes, paths, ranking, money, grid and draws, and the number of
  // combinations replayed by all the parts together.
  const SweepTable* shape = nullptr;
  PositionRules positions = {};
};

SweepIdentity IdentifySweep(const SweepDefinition& definition);

// The price file's size and a hash of its first and last 64 KiB, as text;
// unset when the file cannot be read at a position (a pipe). Throws
// InputError when it cannot be opened.
std::optional<std::string> PriceFileIdentity(const std::string& path);
// The same of prices in memory: their rows and a hash of each column's
// first and last 64 KiB, so that the parts of a sweep of one DataFrame,
// run in other processes, are told from those of another.
std::string PriceColumnsIdentity(const PriceColumns& columns);

// The rows of every part together, to be ranked. Throws UsageError, naming
// the files, when the parts are of different sweeps, or a part is missing
// or given twice. files[i] names parts[i].
SweepTable JoinParts(std::vector<SweepPart> parts, const std::vector<std::string>& files);

}  // namespace tarnvex::replay
