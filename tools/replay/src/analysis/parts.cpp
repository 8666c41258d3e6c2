#include "analysis/parts.h"

#include <tarnvex/replay/errors.h>

#include <algorithm>
#include <memory>
#include <vector>

#include "input/byte_source.h"
#include "util/hash.h"
#include "util/numbers.h"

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
  for (const std::uint64_t offset : {std::uint64_t{0}, size > kEnds ? size - kEnds : 0}) {
    std::size_t got = 0;
    if (!source->ReadAt(offset, bytes.data(), bytes.size(), got)) {
      return std::nullopt;
    }
    hash.Add(std::string_view(bytes.data(), got));
  }
  return std::to_string(size) + " bytes, " + hash.Hex();
}

SweepTable JoinParts(std::vector<SweepPart> parts, const std::vector<std::string>& files) {
  const SweepPart& first = parts.front();
  const std::size_t count = first.parts;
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
                              ? "the options differ (paths, spread, broker, search, ranking or "
                                "money)"
                              : nullptr;
    if (differs != nullptr) {
      throw UsageError("merge: " + files[i] + " is a part of another sweep than " + files.front() +
                       ": " + differs);
    }
    if (part.parts != count) {
      throw UsageError("merge: " + files[i] + " is one of " + std::to_string(part.parts) +
                       " parts, " + files.front() + " one of " + std::to_string(count));
    }
    if (given[part.part] != parts.size()) {
      throw UsageError("merge: part " + std::to_string(part.part) + " of " + std::to_string(count) +
                       " is given twice: " + files[given[part.part]] + " and " + files[i]);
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
    std::string list;
    for (std::size_t m = 0; m < missing.size(); ++m) {
      list += (m == 0 ? "" : m + 1 == missing.size() ? " and " : ", ") + std::to_string(missing[m]);
    }
    throw UsageError("merge: " + std::string(missing.size() == 1 ? "part " : "parts ") + list +
                     " of " + std::to_string(count) + (missing.size() == 1 ? " is" : " are") +
                     " missing");
  }
  SweepTable merged = std::move(parts.front().results);
  for (std::size_t i = 1; i < parts.size(); ++i) {
    for (SweepRow& row : parts[i].results.rows) {
      merged.rows.push_back(std::move(row));
    }
  }
  if (merged.rows.size() != merged.replayed) {
    throw UsageError("merge: the parts hold " + std::to_string(merged.rows.size()) +
                     " combinations, the sweep " + std::to_string(merged.replayed));
  }
  return merged;
}
}  // namespace tarnvex::replay
