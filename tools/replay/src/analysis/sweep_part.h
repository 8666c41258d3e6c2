// A sweep shared out among processes or machines (--shard K/N): each part
// replays every N-th combination and writes its rows, unranked, with what
// identifies the sweep; merge checks that it has every part of one sweep
// once and ranks them together into exactly what one process prints.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <ostream>
#include <span>
#include <string>
#include <vector>

#include "analysis/sweep.h"
#include "model/prices.h"
#include "model/settings.h"
#include "model/simulation.h"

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
  const SweepResults* shape = nullptr;
};

// Hashes (16 hex digits each) of the parts of a sweep's definition: the
// parts of one sweep have the same, and a difference names what differs.
struct SweepIdentity {
  std::string settings;  // the settings the axes are swept from
  std::string axes;      // the swept settings and their values
  std::string prices;    // the price file's contents
  std::string orders;    // the orders
  std::string options;   // paths, spread, broker, search, ranking, money
  [[nodiscard]] std::string Fingerprint() const;
};

SweepIdentity IdentifySweep(const SweepDefinition& definition);

// The price file's size and a hash of its first and last 64 KiB, as text;
// unset when the file cannot be read at a position (a pipe). Throws
// InputError when it cannot be opened.
std::optional<std::string> PriceFileIdentity(const std::string& path);

struct SweepPart {
  SweepIdentity identity;
  std::size_t part = 1;   // 1 to parts
  std::size_t parts = 1;  // of the sweep
  // The sweep's shape (replayed is the whole sweep's count of
  // combinations) and this part's rows, unranked.
  SweepResults results;
};

void WritePart(std::ostream& out, const SweepPart& part);
// Throws InputError naming the file when it is not a part. ReadPartFile
// reads it first (and names a file that cannot be read).
SweepPart ReadPart(const std::string& file, const std::string& text);
SweepPart ReadPartFile(const std::string& file);

// The rows of every part together, to be ranked. Throws
// std::invalid_argument, naming the files, when the parts are of different
// sweeps, or a part is missing or given twice. files[i] names parts[i].
SweepResults MergeParts(std::vector<SweepPart> parts, const std::vector<std::string>& files);

}  // namespace tarnvex::replay
