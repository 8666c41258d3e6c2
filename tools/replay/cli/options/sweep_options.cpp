#include "cli/options/sweep_options.h"

#include <tarnvex/replay/options.h>

#include <string>
#include <utility>

namespace tarnvex::replay::cli {

void SweepOptions::Add(CLI::App& app) {
  const char* group = "Sweeps: ranking, search, parts and walk-forward";
  app.add_option("--rank-by", rankBy, OptionHelp("rank-by"))->type_name("FIGURE")->group(group);
  app.add_option("--min-orders", minOrders, OptionHelp("min-orders"))->type_name("N")->group(group);
  app.add_flag("--neighbours", neighbours, OptionHelp("neighbours"))->group(group);
  app.add_option("--search", search, OptionHelp("search"))->type_name("grid|random")->group(group);
  app.add_option("--budget", budget, OptionHelp("budget"))->type_name("N")->group(group);
  app.add_option("--seed", seed, OptionHelp("seed"))->type_name("S")->group(group);
  app.add_option("--shard", shard, OptionHelp("shard"))->type_name("K/N")->group(group);
  app.add_option("--walk-forward", walkForward, OptionHelp("walk-forward"))
      ->type_name("TRAIN:TEST[:STEP]")
      ->group(group);
  app.add_flag("--anchored", anchored, OptionHelp("anchored"))->group(group);
}

void SweepOptions::Feed(RequestBuilder& builder) const {
  if (!rankBy.empty()) {
    builder.Set("rank-by", rankBy);
  }
  if (minOrders != 0) {
    builder.Set("min-orders", std::to_string(minOrders));
  }
  if (neighbours) {
    builder.Set("neighbours", "true");
  }
  for (const auto& [id, value] :
       {std::pair{"search", &search}, std::pair{"budget", &budget}, std::pair{"seed", &seed},
        std::pair{"shard", &shard}, std::pair{"walk-forward", &walkForward}}) {
    if (!value->empty()) {
      builder.Set(id, *value);
    }
  }
  if (anchored) {
    builder.Set("anchored", "true");
  }
}

}  // namespace tarnvex::replay::cli
