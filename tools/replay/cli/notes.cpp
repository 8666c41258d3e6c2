/*
 * Turns what a run's context recorded about its prices into lines on the given stream. Each
 * finding is tested on its own, so a context with none of them prints nothing.
 */
#include "cli/notes.h"

namespace tarnvex::replay::cli {

void PrintNotes(std::ostream& out, const RunContext& context) {
  if (context.newestFirst) {
    out << "tarnvex-replay: " << context.pricesName
        << " runs newest first: it was replayed from its last row to its first, in time order\n";
  }
  if (!context.pointSizeWarning.empty()) {
    out << "tarnvex-replay: " << context.pointSizeWarning << "\n";
  }
  if (const auto& skipped = context.skipped) {
    // With 12 rows left out and 3 errors kept, the line ends "; the first:"; with 2 and 2 it ends
    // in a plain colon.
    const std::size_t count = skipped->count;
    out << "tarnvex-replay: left out " << count << " bad row" << (count == 1 ? "" : "s") << " of "
        << context.pricesName << " (--skip-bad-rows)"
        << (count > skipped->first.size() ? "; the first:" : ":") << "\n";
    for (const InputError& error : skipped->first) {
      out << "  " << error.what() << "\n";
    }
  }
}

}  // namespace tarnvex::replay::cli
