// tarnvex-replay inspect PRICES [the options of a replay]: what the tool
// makes of the file before anything is replayed.
#include <tarnvex/replay/replay.h>
#include <tarnvex/replay/writers.h>

#include <iostream>

#include "cli/command.h"

namespace tarnvex::replay::cli {
namespace {

class InspectCommand final : public Command {
 public:
  explicit InspectCommand(const RunOptions& options) : options_(options) {}

  void Setup() override {
    options_.prices.Check();
    CheckJobs(options_.jobs);
  }

  int Run() override {
    Request request;
    options_.prices.Fill(request);
    request.jobs = static_cast<unsigned>(options_.jobs);
    // The prices are compared with the settings' PointSize, when it is
    // given whole.
    request.settings.params[PointSize] = options_.settings.PointSize();
    const InspectResult result = Inspect(request);
    WriteText(std::cout, result);
    return result.refusal ? 1 : 0;
  }

 private:
  const RunOptions& options_;
};

}  // namespace

std::unique_ptr<Command> MakeInspect(const RunOptions& options) {
  return std::make_unique<InspectCommand>(options);
}

}  // namespace tarnvex::replay::cli
