// tarnvex-replay inspect PRICES [the options of a replay]: what the tool
// makes of the file before anything is replayed. Every option given is
// checked as the replay checks it (the settings file read, the orders
// file read), so that a run inspect accepts does not then fail on its
// options; only the orders themselves are not required.
#include <tarnvex/replay/errors.h>
#include <tarnvex/replay/quoting.h>
#include <tarnvex/replay/replay.h>
#include <tarnvex/replay/writers.h>

#include <iostream>

#include "cli/command.h"

namespace tarnvex::replay::cli {
namespace {

class InspectCommand final : public Command {
 public:
  explicit InspectCommand(const RunOptions& options) : options_(options) {}

  void Setup() override { builder_ = options_.Check(/*needsOrders=*/false); }

  int Run() override {
    // A settings file is read whole, as the replay reads it; without one
    // the settings given are checked alone, and the prices are compared
    // with their PointSize when it is among them. An orders file is read
    // to be checked.
    const Request request = builder_.Build(/*forInspect=*/true);
    const InspectResult result = Inspect(request);
    WriteText(std::cout, result, Spelling);
    if (!result.refusal && result.layoutRead && result.kind == PriceKind::Ticks &&
        !request.paths.empty()) {
      throw UsageError("--path applies to bar files; " + QuoteName(options_.prices.prices) +
                       " holds ticks");
    }
    return result.refusal ? 1 : 0;
  }

 private:
  const RunOptions& options_;
  RequestBuilder builder_;
};

}  // namespace

std::unique_ptr<Command> MakeInspect(const RunOptions& options) {
  return std::make_unique<InspectCommand>(options);
}

}  // namespace tarnvex::replay::cli
