#include <tarnvex/replay/writers.h>

namespace tarnvex::replay {

void WriteNotes(std::ostream& out, const RunContext& context, std::string_view lead,
                const OptionSpelling& spell) {
  if (context.newestFirst) {
    out << lead << context.pricesName
        << " runs newest first: it was replayed from its last row to its first, in time order\n";
  }
  if (!context.pointSizeWarning.empty()) {
    out << lead << SpellOptions(context.pointSizeWarning, spell) << "\n";
  }
  if (const auto& skipped = context.skipped) {
    const std::size_t count = skipped->count;
    out << lead << "left out " << count << " bad row" << (count == 1 ? "" : "s") << " of "
        << context.pricesName << " (" << spell("skip-bad-rows", {}) << ")"
        << (count > skipped->first.size() ? "; the first:" : ":") << "\n";
    for (const InputError& error : skipped->first) {
      out << "  " << error.Spelled(spell) << "\n";
    }
  }
}

}  // namespace tarnvex::replay
