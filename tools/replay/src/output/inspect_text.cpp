#include <tarnvex/replay/writers.h>

#include <cmath>
#include <cstdio>

#include "util/numbers.h"
#include "util/time_format.h"

namespace tarnvex::replay {
namespace {

std::string Label(const char* label) {
  std::string text(label);
  text.resize(12, ' ');
  return text;
}

std::string SeparatorName(char separator) {
  switch (separator) {
    case '\t':
      return "tab";
    default:
      return std::string("'") + separator + "'";
  }
}

std::string Fixed(double value, int decimals) {
  char text[64];
  std::snprintf(text, sizeof text, "%.*f", decimals, value);
  return text;
}

void PrintLayout(std::ostream& out, const InspectResult& r) {
  out << Label("file") << r.file;
  if (!r.compression.empty()) {
    out << " (" << r.compression << ")";
  } else if (r.bytes > 0) {
    out << " (" << r.bytes << " bytes)";
  }
  out << "\n" << Label("separator") << SeparatorName(r.separator) << "\n";
  out << Label("header");
  if (!r.header) {
    out << "none: line 1 holds prices";
  } else if (r.namesGiven) {
    out << "line 1, skipped: the columns are named by --columns";
  } else {
    out << "line 1";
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
    if (i < r.names.size()) {
      out << (r.namesGiven ? ", named '" : ", header '") << r.names[i] << "'";
    }
    if (i < r.firstRow.size()) {
      out << ", first row '" << r.firstRow[i] << "'";
    }
    out << "\n";
  }
}

void PrintKind(std::ostream& out, const InspectResult& r) {
  out << Label("prices");
  if (r.kind == PriceKind::Ticks && r.trades) {
    out << "trades: one price a row, replayed as the bid; the ask is the bid plus --spread";
  } else if (r.kind == PriceKind::Ticks) {
    out << "ticks: bid and ask";
  } else if (r.askBars) {
    out << "bars of bid prices and bars of ask prices";
  } else if (r.spreadColumn) {
    out << "bars of bid prices, with their spread in points";
  } else {
    out << "bars of bid prices, no spread column (the replay takes --spread)";
  }
  out << "\n" << Label("times") << r.times << "\n";
  out << Label("zone") << r.zone << "\n";
}

void PrintRows(std::ostream& out, const InspectResult& r) {
  if (r.rows > 0) {
    std::string firstText = r.firstRow[static_cast<std::size_t>(r.timeColumn)];
    if (r.timeOfDayColumn >= 0) {
      firstText += " " + r.firstRow[static_cast<std::size_t>(r.timeOfDayColumn)];
    }
    out << Label("first") << FormatTime(r.first) << " UTC (line " << r.firstRowLine << ": '"
        << firstText << "')\n";
    out << Label("last") << FormatTime(r.last) << " UTC\n";
  }
  out << Label("rows") << r.rows << "\n";
  out << Label("order")
      << (r.newestFirst ? "newest first: the replay refuses it; reverse the rows first"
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
    out << "none: a trade has one price (the replay takes --spread)";
  } else if (r.kind == PriceKind::Bars && !r.askBars && !r.spreadColumn) {
    out << "none in the file (the replay takes --spread)";
  } else if (!r.medianSpread) {
    out << "no rows";
  } else {
    out << "median " << Fixed(*r.medianSpread, 1) << " points"
        << (r.askBars ? " (ask close - bid close)" : "")
        << (r.kind == PriceKind::Ticks || r.askBars ? " of " + PlainNumber(r.spreadPoint)
                                                    : std::string());
  }
  out << "\n" << Label("point size");
  if (r.suggestedPointSize > 0) {
    out << PlainNumber(r.suggestedPointSize) << " suggested: the prices are written with "
        << DecimalsText(r.decimals);
    if (r.pointSize > 0 && !r.pointSizeFits) {
      out << "; the settings' PointSize " << PlainNumber(r.pointSize) << " does not fit";
    }
  } else {
    out << "no prices to suggest one";
  }
  out << "\n";
  if (r.skipped && r.skipped->count > 0) {
    out << Label("left out") << r.skipped->count << " bad rows (--skip-bad-rows)";
    for (const InputError& error : r.skipped->first) {
      out << "\n" << Label("") << error.what();
    }
    out << "\n";
  }
}

}  // namespace

void WriteText(std::ostream& out, const InspectResult& result) {
  PrintLayout(out, result);
  if (result.layoutRead) {
    PrintKind(out, result);
  }
  if (result.rowsRead) {
    PrintRows(out, result);
  }
  if (result.refusal) {
    out << Label("refused") << result.refusal->what() << "\n";
  }
}

}  // namespace tarnvex::replay
