#include <tarnvex/replay/writers.h>

#include <cmath>
#include <cstdio>

#include "util/numbers.h"
#include "util/text.h"
#include "util/time_format.h"

namespace tarnvex::replay {
namespace {

// Values start in column 13: shorter labels are filled with spaces and longer ones would be cut.
// An empty label lines up continuation lines.
std::string Label(const char* label) {
  std::string text(label);
  text.resize(12, ' ');
  return text;
}

// A tab would not be visible between quotes, so it is named in words.
std::string SeparatorName(char separator) {
  switch (separator) {
    case '\t':
      return "tab";
    default:
      return std::string("'") + separator + "'";
  }
}

// The size passed to snprintf bounds the write, so an extremely large value is truncated.
std::string Fixed(double value, int decimals) {
  char text[64];
  std::snprintf(text, sizeof text, "%.*f", decimals, value);
  return text;
}

void PrintLayout(std::ostream& out, const InspectResult& r, const OptionSpelling& spell) {
  out << Label("file") << r.file;
  if (!r.compression.empty()) {
    out << " (" << r.compression << ")";
  } else if (r.bytes > 0) {
    out << " (" << r.bytes << " bytes)";
  }
  out << "\n"
      << Label("separator") << SeparatorName(r.separator)
      << (r.quoted ? " (fields in double quotes may hold it)" : "") << "\n";
  if (r.skipRows > 0) {
    out << Label("skipped")
        << (r.skipRows == 1 ? "line 1" : "lines 1 to " + std::to_string(r.skipRows)) << ": "
        << spell("skip-rows", {}) << "\n";
  }
  for (std::size_t i = 0; i < r.skippedLines.size(); ++i) {
    const InspectResult::SkippedLine& line = r.skippedLines[i];
    out << Label(i == 0 && r.skipRows == 0 ? "skipped" : "") << "line " << line.line << ": "
        << line.why << " (" << QuoteInput(line.text) << ")\n";
  }
  const std::string line = "line " + std::to_string(r.headerLine);
  const std::string first = "line " + std::to_string(r.firstRowLine);
  out << Label("header");
  if (!r.header && r.guessed) {
    std::string names;
    for (const std::string& name : r.names) {
      names += (names.empty() ? "" : ",") + name;
    }
    out << "none: " << first
        << " holds prices; the columns are guessed from the values of the first rows, as "
        << spell("columns", names) << " names them (pass " << spell("columns", {})
        << " to name them otherwise)";
  } else if (!r.header) {
    out << "none: " << first << " holds prices";
  } else if (r.namesGiven) {
    out << line << ", skipped: the columns are named by " << spell("columns", {});
  } else {
    out << line;
  }
  if (r.header && !r.codePage.empty()) {
    out << " (" << r.codePage << ", not UTF-8: the names read in it)";
  }
  out << "\n";
  const std::size_t columns = std::max(r.names.size(), r.firstRow.size());
  for (std::size_t i = 0; i < columns; ++i) {
    out << Label(i == 0 ? "columns" : "") << i + 1 << ": ";
    if (i < r.roles.size()) {
      const std::string& role = r.roles[i];
      out << (role == "-" ? "ignored" : role);
      if (static_cast<int>(i) == r.timeColumn && r.timeOfDayColumn >= 0) {
        out << " (the date, joined with column " << r.timeOfDayColumn + 1 << ")";
      }
    } else if (!r.names.empty()) {
      out << "ignored";
    } else {
      out << "not named";
    }
    if (r.guessed) {
      out << (i < r.roles.size() && r.roles[i] != "-" ? " (guessed)" : "");
    } else if (i < r.names.size()) {
      out << (r.namesGiven ? ", named '" : ", header '") << r.names[i] << "'";
    }
    if (i < r.firstRow.size()) {
      out << ", first row '" << r.firstRow[i] << "'";
    }
    out << "\n";
  }
}

// Prices in memory have no file to lay out: their name and columns.
void PrintColumns(std::ostream& out, const InspectResult& r) {
  out << Label("prices") << r.file << " (in memory)\n";
  for (std::size_t i = 0; i < r.names.size(); ++i) {
    out << Label(i == 0 ? "columns" : "") << r.names[i] << "\n";
  }
}

void PrintKind(std::ostream& out, const InspectResult& r, const OptionSpelling& spell) {
  out << Label(r.inMemory ? "kind" : "prices");
  if (r.kind == PriceKind::Ticks && r.trades) {
    out << "trades: one price a row, replayed as the bid; the ask is the bid plus "
        << spell("spread", {});
  } else if (r.kind == PriceKind::Ticks) {
    out << "ticks: bid and ask";
  } else if (r.askBars) {
    out << "bars of bid prices and bars of ask prices";
  } else if (r.spreadColumn) {
    out << "bars of bid prices, with their spread in points";
  } else {
    out << "bars of bid prices, no spread column (the replay takes " << spell("spread", {}) << ")";
  }
  out << "\n";
  if (r.decimalComma) {
    out << Label("numbers") << "decimal commas, points between thousands (1.234,56"
        << (r.decimalCommaGiven ? "; " + spell("decimal-comma", {})
                                : std::string(", as the first rows write them"))
        << ")\n";
  } else if (r.thousands != 0) {
    out << Label("numbers") << "commas between thousands (1,234.56)\n";
  }
  out << Label("times") << SpellOptions(r.times, spell) << "\n";
  out << Label("zone") << SpellOptions(r.zone, spell) << "\n";
}

void PrintRows(std::ostream& out, const InspectResult& r, const OptionSpelling& spell) {
  if (r.rows > 0) {
    const std::string where =
        r.inMemory ? std::string("(row 1)")
                   : "(line " + std::to_string(r.firstLine) + ": '" + r.firstText + "')";
    out << Label("first") << FormatTime(r.first) << " UTC "
        << (r.newestFirst ? "(the file's last row)" : where) << "\n";
    out << Label("last") << FormatTime(r.last) << " UTC" << (r.newestFirst ? " " + where : "")
        << "\n";
  }
  out << Label("rows") << r.rows << "\n";
  for (std::size_t i = 0; i < r.footer.size(); ++i) {
    const InspectResult::SkippedLine& line = r.footer[i];
    out << Label(i == 0 ? "footer" : "") << "line " << line.line << ": " << line.why << " ("
        << QuoteInput(line.text) << ")\n";
  }
  out << Label("order")
      << (r.newestFirst ? "newest first: replayed from the last row to the first, in time order"
                        : "oldest first")
      << "\n";
  out << Label("gaps");
  if (r.gaps == 0) {
    out << "none longer than a day";
  } else {
    out << r.gaps << " longer than a day";
    for (std::size_t i = 0; i < r.someGaps.size(); ++i) {
      const auto& [from, to] = r.someGaps[i];
      out << (i == 0 ? ": " : ", ") << FormatTime(from) << " to " << FormatTime(to) << " ("
          << FormatDuration(std::fabs(to - from)) << ")";
    }
    if (r.gaps > r.someGaps.size()) {
      out << ", ...";
    }
  }
  out << "\n" << Label("spread");
  if (r.trades) {
    out << "none: a trade has one price (the replay takes " << spell("spread", {}) << ")";
  } else if (r.kind == PriceKind::Bars && !r.askBars && !r.spreadColumn) {
    out << (r.inMemory ? "none given" : "none in the file") << " (the replay takes "
        << spell("spread", {}) << ")";
  } else if (!r.medianSpread) {
    out << "no rows";
  } else {
    out << "median " << Fixed(*r.medianSpread, 1) << " points"
        << (r.askBars ? " (ask close - bid close)" : "")
        << (r.kind == PriceKind::Ticks || r.askBars ? " of " + PlainNumber(r.spreadPoint)
                                                    : std::string());
  }
  out << "\n" << Label("point size");
  if (r.suggestedPointSize > 0 && r.pointSizeFromStep) {
    out << PlainNumber(r.suggestedPointSize)
        << " suggested: the prices of the first rows move in steps of "
        << PlainNumber(r.suggestedPointSize) << " or more (they are written with "
        << DecimalsText(r.decimals) << ", more than a point has)";
    if (r.pointSize > 0 && !r.pointSizeFits) {
      out << "; the settings' PointSize " << PlainNumber(r.pointSize) << " does not fit";
    }
  } else if (r.suggestedPointSize > 0) {
    out << PlainNumber(r.suggestedPointSize) << " suggested: the prices are written with "
        << DecimalsText(r.decimals);
    if (r.pointSize > 0 && !r.pointSizeFits) {
      out << "; the settings' PointSize " << PlainNumber(r.pointSize) << " does not fit";
    }
  } else if (r.pointSizeFromStep) {
    out << "none suggested: the prices are written with " << DecimalsText(r.decimals)
        << ", more than a point has, and the first rows hold too few different ones; pass "
        << spell("PointSize", {});
  } else {
    out << "no prices to suggest one";
  }
  out << "\n";
  if (r.skipped && r.skipped->count > 0) {
    out << Label("left out") << r.skipped->count << " bad rows (" << spell("skip-bad-rows", {})
        << ")";
    for (const InputError& error : r.skipped->first) {
      out << "\n" << Label("") << error.Spelled(spell);
    }
    out << "\n";
  }
}

}  // namespace

void WriteText(std::ostream& out, const InspectResult& result, const OptionSpelling& spell) {
  if (result.inMemory) {
    PrintColumns(out, result);
  } else {
    PrintLayout(out, result, spell);
  }
  if (result.layoutRead) {
    PrintKind(out, result, spell);
  }
  if (result.rowsRead) {
    PrintRows(out, result, spell);
  }
  if (result.refusal) {
    out << Label("refused") << result.refusal->Spelled(spell) << "\n";
  }
}

}  // namespace tarnvex::replay
