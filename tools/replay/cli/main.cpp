// tarnvex-replay: plays recorded prices through the library's six exports
// as a host script would, simulates the broker's fills at the stop loss and
// take profit, and reports what happened. See docs/replay.md.
//
// main picks the command, sets it up, runs it, and maps what went wrong to
// one exit status: 1 for input the tool cannot use, 2 for options that do
// not hold, 3 for anything else.
#include <tarnvex.h>
#include <tarnvex/replay/errors.h>
#include <tarnvex/replay/output_set.h>
#include <tarnvex/replay/quoting.h>

#include <CLI/CLI.hpp>
#include <cstdio>
#include <iostream>
#include <memory>
#include <new>
#include <string>
#include <string_view>
#include <system_error>

#include "cli/command.h"
#include "cli/signals.h"

namespace replay = tarnvex::replay;
namespace cli = tarnvex::replay::cli;

std::string cli::Spelling(std::string_view id, std::string_view value) {
  std::string spelled = "--" + std::string(id);
  return value.empty() ? spelled : spelled + " " + std::string(value);
}

namespace {

constexpr const char* kUsageHint = " (see --help)";

std::string Version() {
  return "tarnvex-replay " TARNVEX_REPLAY_VERSION ", built with the Tarnvex library " +
         std::to_string(TARNVEX_VERSION_MAJOR) + "." + std::to_string(TARNVEX_VERSION_MINOR) + "." +
         std::to_string(TARNVEX_VERSION_PATCH);
}

// The command the arguments name: inspect and merge by name, else a
// replay, a sweep or a walk-forward as --sweep and --walk-forward say.
std::unique_ptr<cli::Command> Choose(const CLI::App* inspect, const CLI::App* merge,
                                     const cli::RunOptions& run, const cli::RunOptions& inspected,
                                     const cli::MergeOptions& parts) {
  if (inspect->parsed()) {
    return cli::MakeInspect(inspected);
  }
  if (merge->parsed()) {
    return cli::MakeMerge(parts);
  }
  if (!run.sweep.walkForward.empty()) {
    return cli::MakeWalkForward(run);
  }
  return run.settings.sweeps.empty() ? cli::MakeReplay(run) : cli::MakeSweep(run);
}

// The exit status of the exception in flight, and its message.
int Failure() {
  try {
    throw;
  } catch (const replay::InputError& error) {
    // The library names options by id; the command line writes --id VALUE.
    std::cerr << "tarnvex-replay: " << error.Spelled(cli::Spelling) << "\n";
    return 1;
  } catch (const replay::UsageError& error) {
    std::cerr << "tarnvex-replay: " << error.Spelled(cli::Spelling) << kUsageHint << "\n";
    return 2;
  } catch (const std::invalid_argument& error) {
    std::cerr << "tarnvex-replay: " << error.what() << kUsageHint << "\n";
    return 2;
  } catch (const replay::Cancelled&) {
    std::cerr << "tarnvex-replay: stopped\n";
    return 3;
  } catch (const std::system_error& error) {
    // Threads the system would not start.
    std::cerr << "tarnvex-replay: " << error.what() << " (give fewer --jobs)\n";
    return 3;
  } catch (const std::bad_alloc&) {
    std::cerr << "tarnvex-replay: out of memory: give fewer combinations, paths or --jobs, or a "
                 "smaller price file\n";
    return 3;
  } catch (const std::exception& error) {
    std::cerr << "tarnvex-replay: " << error.what() << "\n";
    return 3;
  }
}

int Main(int argc, char** argv) {
  CLI::App app{
      "Plays recorded prices through the Tarnvex library as a host script would, fills stop "
      "losses and take profits as a broker would, and reports every order's life.",
      "tarnvex-replay"};
  app.set_version_flag("--version", Version());
  // An option given twice takes its last value, so a script's defaults can
  // be overridden by appending options.
  app.option_defaults()->multi_option_policy(CLI::MultiOptionPolicy::TakeLast);
  cli::RunOptions run;
  run.Add(app);
  CLI::App* inspect = app.add_subcommand(
      "inspect",
      "what the tool makes of a price file before anything is replayed; takes the "
      "options of a replay");
  cli::RunOptions inspected;
  inspected.Add(*inspect);
  CLI::App* merge = app.add_subcommand(
      "merge",
      "ranks the parts of a sweep, written by tarnvex-replay ... --shard K/N --json PART.json, "
      "together: the table, --csv and --json are those one process gives");
  cli::MergeOptions parts;
  parts.Add(*merge);
  try {
    app.parse(argc, argv);
  } catch (const CLI::CallForHelp& request) {
    return app.exit(request);
  } catch (const CLI::CallForVersion& request) {
    return app.exit(request);
  } catch (const CLI::ParseError& error) {
    std::cerr << "tarnvex-replay: " << (merge->parsed() ? "merge: " : "")
              << replay::QuoteName(error.what()) << kUsageHint << "\n";
    return 2;
  }
  try {
    const std::unique_ptr<cli::Command> command = Choose(inspect, merge, run, inspected, parts);
    command->Setup();
    return command->Run();
  } catch (...) {
    // Whatever a signal interrupted (a read, a write, the opening of a
    // pipe) ends as the signal ends the tool, without a message of its own.
    if (cli::SignalReceived()) {
      return cli::DieOfTheSignal();
    }
    return Failure();
  }
}

}  // namespace

// Whatever escapes the tool's own handlers (an allocation failure while
// setting up the command line) still ends with a message and a failure code.
int main(int argc, char** argv) {
  try {
    cli::InstallSignalHandlers();
    replay::CaptureStandardOutput();
    const int status = Main(argc, argv);
    if (cli::SignalReceived()) {
      return cli::DieOfTheSignal();
    }
    // What was printed (help and version included) must reach standard
    // output, or the tool has failed.
    try {
      replay::FlushStandardOutput();
    } catch (const replay::InputError& error) {
      if (status != 0) {
        return status;  // the failure that ended the run is said already
      }
      std::cerr << "tarnvex-replay: " << error.Spelled(cli::Spelling) << "\n";
      return 1;
    }
    return status;
  } catch (...) {
    std::fputs("tarnvex-replay: unexpected error\n", stderr);
    return 3;
  }
}
