#include "analysis/parts.h"

#include <tarnvex/replay/errors.h>

#include <algorithm>
#include <cstddef>
#include <memory>
#include <span>
#include <string_view>
#include <utility>
#include <vector>

#include "analysis/sweep_grid.h"
#include "input/byte_source.h"
#include "util/hash.h"
#include "util/numbers.h"
#include "util/text.h"

namespace tarnvex::replay {

std::string SweepIdentity::Fingerprint() const {
  return Hash().Add(settings).Add(axes).Add(prices).Add(orders).Add(options).Hex();
}

SweepIdentity IdentifySweep(const SweepDefinition& definition) {
  const SweepTable& shape = *definition.shape;
  SweepIdentity identity;
  Hash settings;
  for (const SettingInfo& setting : AllSettings()) {
    settings.Add(setting.name).Add(Exact(ReadSetting(definition.base, setting)));
  }
  identity.settings = settings.Hex();
  Hash axes;
  for (const SweepAxis& axis : shape.axes) {
    axes.Add(axis.setting->name);
    for (const double value : axis.values) {
      axes.Add(Exact(value));
    }
    axes.Add("end of axis");
  }
  identity.axes = axes.Hex();
  identity.prices = Hash().Add(definition.prices).Hex();
  Hash orders;
  for (const OrderRequest& order : definition.orders) {
    orders.Add(Exact(order.time)).Add(order.type == 0 ? "buy" : "sell");
    // Only when set, so that the orders without stay as they were.
    if (order.closeTime) {
      orders.Add("close").Add(Exact(*order.closeTime));
    }
  }
  identity.orders = orders.Hex();
  Hash options;
  options.Add(shape.layout.bars ? "bars" : "ticks");
  for (const Path path : shape.layout.paths) {
    options.Add(PathName(path));
  }
  options.Add("spread").Add(Exact(definition.spreadPoints));
  options.Add("broker")
      .Add(definition.broker.minStopDistance ? Exact(*definition.broker.minStopDistance) : "off")
      .Add(Exact(definition.broker.slippage))
      .Add(Exact(definition.broker.commission));
  options.Add("ranking")
      .Add(RankByName(shape.ranking.by))
      .Add(std::to_string(shape.ranking.minOrders))
      .Add(shape.ranking.neighbours ? "neighbours" : "alone");
  options.Add("money")
      .Add(shape.money.pointValue ? Exact(*shape.money.pointValue) : "points")
      .Add(shape.money.currency);
  options.Add("search")
      .Add(std::to_string(shape.grid))
      .Add(shape.seed ? std::to_string(*shape.seed) : "grid")
      .Add(std::to_string(shape.replayed));
  if (shape.kept) {
    // Only a sweep of a grid left with some of its combinations has these.
    options.Add("kept").Add(std::to_string(shape.kept->size()));
    for (const std::uint64_t combination : *shape.kept) {
      options.Add(std::to_string(combination));
    }
  }
  const PositionRules& positions = definition.positions;
  if (positions.maxHold || positions.maxOpen) {
    options.Add("positions")
        .Add(positions.maxHold ? Exact(*positions.maxHold) : "any hold")
        .Add(positions.maxOpen ? std::to_string(*positions.maxOpen) : "any open");
  }
  identity.options = options.Hex();
  return identity;
}

std::optional<std::string> PriceFileIdentity(const std::string& path) {
  const std::unique_ptr<ByteSource> source = OpenFile(path);
  constexpr std::size_t kEnds = std::size_t{64} << 10;
  std::vector<char> bytes(kEnds);
  const std::uint64_t size = source->Size();
  Hash hash;
  hash.Add(std::to_string(size));
  // A file of 100000 bytes is read at 0 and at 34464, so the stretches overlap; one of 64 KiB or
  // less is read twice from 0. The bytes between the ends of a file above 128 KiB do not count.
  for (const std::uint64_t offset : {std::uint64_t{0}, size > kEnds ? size - kEnds : 0}) {
    std::size_t got = 0;
    if (!source->ReadAt(offset, bytes.data(), bytes.size(), got)) {
      return std::nullopt;
    }
    // Only the bytes got are hashed, because the rest of the buffer may be zeros or left from the
    // first read.
    hash.Add(std::string_view(bytes.data(), got));
  }
  return std::to_string(size) + " bytes, " + hash.Hex();
}

std::string PriceColumnsIdentity(const PriceColumns& columns) {
  static constexpr std::size_t kEnds = std::size_t{64} << 10;
  Hash hash;
  hash.Add(std::to_string(columns.time.size()));
  const auto add = [&hash](std::string_view name, std::span<const std::byte> bytes) {
    hash.Add(name).Add(std::to_string(bytes.size()));
    const std::size_t head = std::min(bytes.size(), kEnds);
    const std::size_t tail = bytes.size() > kEnds ? bytes.size() - kEnds : 0;
    for (const std::size_t offset : {std::size_t{0}, tail}) {
      const std::span<const std::byte> piece =
          bytes.subspan(offset, std::min(head, bytes.size() - offset));
      hash.Add(std::string_view(reinterpret_cast<const char*>(piece.data()), piece.size()));
    }
  };
  add("time", std::as_bytes(columns.time));
  const std::pair<std::string_view, std::span<const double>> named[] = {
      {"bid", columns.bid},          {"ask", columns.ask},        {"price", columns.price},
      {"open", columns.open},        {"high", columns.high},      {"low", columns.low},
      {"close", columns.close},      {"spread", columns.spread},  {"ask_open", columns.askOpen},
      {"ask_high", columns.askHigh}, {"ask_low", columns.askLow}, {"ask_close", columns.askClose}};
  for (const auto& [name, column] : named) {
    if (!column.empty()) {
      add(name, std::as_bytes(column));
    }
  }
  return std::to_string(columns.time.size()) + " rows in memory, " + hash.Hex();
}

namespace {

// "parts 1, 2 and 3 of 9 are missing"; of many, the count and the first
// few.
std::string MissingParts(const std::vector<std::size_t>& missing, std::size_t count) {
  // With parts 1 to 7 of 20 missing, the text is "7 of 20 parts are missing: 1, 2, 3, 4, 5 and 2
  // more".
  constexpr std::size_t kNamed = 5;
  std::string list;
  const std::size_t named = std::min(missing.size(), kNamed);
  for (std::size_t m = 0; m < named; ++m) {
    // "and" goes before the last number only when the list is complete; a shortened one gets its
    // "and" from the count of the rest.
    list += (m == 0                                      ? ""
             : m + 1 == named && named == missing.size() ? " and "
                                                         : ", ") +
            std::to_string(missing[m]);
  }
  const std::string of = " of " + std::to_string(count);
  if (missing.size() == 1) {
    return "part " + list + of + " is missing";
  }
  if (missing.size() <= kNamed) {
    return "parts " + list + of + " are missing";
  }
  return std::to_string(missing.size()) + of + " parts are missing: " + list + " and " +
         std::to_string(missing.size() - named) + " more";
}

// The combinations of the whole sweep, in the order the parts were shared
// out from.
std::vector<std::uint64_t> SweepCombinations(const SweepTable& shape) {
  Search search;
  search.random = shape.seed.has_value();
  search.budget = shape.replayed;
  search.seed = shape.seed.value_or(1);
  search.kept = shape.kept;
  return SearchedCombinations(shape.grid, search);
}

}  // namespace

SweepTable JoinParts(std::vector<SweepPart> parts, const std::vector<std::string>& files) {
  if (parts.empty() || parts.size() != files.size()) {
    throw UsageError("merge: give every part of the sweep, each with its file's name");
  }
  const SweepPart& first = parts.front();
  const std::size_t count = first.parts;
  const auto name = [&](std::size_t i) { return QuoteName(files[i]); };
  if (count < 1 || count > kMostCombinations) {
    throw InputError(files.front(), 0, 0,
                     "not a part of a sweep written with " + MarkOption("shard") +
                         ": it is one of " + std::to_string(count) + " parts");
  }
  // A grid is replayed whole, draws come from a seed: no more than a sweep
  // replays either way.
  const SweepTable& shape = first.results;
  const std::uint64_t kept = shape.kept ? shape.kept->size() : shape.grid;
  if (shape.replayed > kMostCombinations || (!shape.seed && kept != shape.replayed)) {
    throw InputError(files.front(), 0, 0,
                     "not a part of a sweep written with " + MarkOption("shard") + ": its " +
                         std::to_string(shape.replayed) + " combinations of " +
                         std::to_string(shape.grid) + " are not those of its axes");
  }
  std::vector<std::size_t> given(count + 1, parts.size());  // the part's index in parts
  for (std::size_t i = 0; i < parts.size(); ++i) {
    const SweepPart& part = parts[i];
    const SweepIdentity& a = first.identity;
    const SweepIdentity& b = part.identity;
    const char* differs = a.settings != b.settings ? "the settings differ"
                          : a.axes != b.axes       ? "the swept settings or values differ"
                          : a.prices != b.prices   ? "the price file differs"
                          : a.orders != b.orders   ? "the orders differ"
                          : a.options != b.options
                              ? "the options differ (paths, spread, broker, exits, search, "
                                "ranking or money)"
                              : nullptr;
    if (differs != nullptr) {
      throw UsageError("merge: " + name(i) + " is a part of another sweep than " + name(0) + ": " +
                       differs);
    }
    if (part.parts != count) {
      throw UsageError("merge: " + name(i) + " is one of " + std::to_string(part.parts) +
                       " parts, " + name(0) + " one of " + std::to_string(count));
    }
    if (part.part < 1 || part.part > count) {
      throw InputError(files[i], 0, 0,
                       "not a part of a sweep written with " + MarkOption("shard") + ": its part " +
                           std::to_string(part.part) + " of " + std::to_string(count) +
                           " does not exist");
    }
    if (given[part.part] != parts.size()) {
      throw UsageError("merge: part " + std::to_string(part.part) + " of " + std::to_string(count) +
                       " is given twice: " + name(given[part.part]) + " and " + name(i));
    }
    given[part.part] = i;
  }
  std::vector<std::size_t> missing;
  for (std::size_t k = 1; k <= count; ++k) {
    if (given[k] == parts.size()) {
      missing.push_back(k);
    }
  }
  if (!missing.empty()) {
    throw UsageError("merge: " + MissingParts(missing, count));
  }
  // Each part holds its share of the sweep's combinations and nothing
  // else, so that no combination comes twice and none is made up.
  const std::vector<std::uint64_t> combinations = SweepCombinations(shape);
  for (std::size_t i = 0; i < parts.size(); ++i) {
    const SweepPart& part = parts[i];
    const std::vector<std::uint64_t> share = ShareOf(combinations, part.part, count);
    const std::vector<SweepRow>& rows = part.results.rows;
    const bool same =
        rows.size() == share.size() &&
        std::equal(rows.begin(), rows.end(), share.begin(),
                   [](const SweepRow& row, std::uint64_t c) { return row.combination == c; });
    if (!same) {
      throw InputError(files[i], 0, 0,
                       "not a part of a sweep written with " + MarkOption("shard") +
                           ": its rows are not part " + std::to_string(part.part) + " of " +
                           std::to_string(count) + " of the sweep's combinations");
    }
  }
  SweepTable merged = std::move(parts.front().results);
  for (std::size_t i = 1; i < parts.size(); ++i) {
    for (SweepRow& row : parts[i].results.rows) {
      merged.rows.push_back(std::move(row));
    }
  }
  return merged;
}
}  // namespace tarnvex::replay
