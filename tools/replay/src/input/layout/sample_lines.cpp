// The first lines of the file, after the checks of what is no text of
// lines at all: UTF-16, NUL bytes, line ends of a lone CR, nothing.
#include <tarnvex/replay/errors.h>

#include <array>

#include "input/layout/layout_steps.h"

namespace tarnvex::replay {
namespace {

std::vector<SampleLine> SplitLines(std::string_view sample, bool whole, std::size_t before) {
  std::vector<SampleLine> lines;
  std::size_t position = 0;
  while (position < sample.size()) {
    const std::size_t newline = sample.find('\n', position);
    if (newline == std::string_view::npos && !whole) {
      break;  // a line the sample holds only part of
    }
    const std::size_t end = newline == std::string_view::npos ? sample.size() : newline;
    std::string_view line = sample.substr(position, end - position);
    if (!line.empty() && line.back() == '\r') {
      line.remove_suffix(1);
    }
    lines.push_back(SampleLine{line, before + lines.size() + 1});
    position = end + 1;
  }
  if (lines.empty() && !sample.empty()) {
    lines.push_back(SampleLine{sample, before + 1});  // a first line longer than the sample
  }
  return lines;
}

bool Blank(std::string_view line) {
  return line.find_first_not_of(" \t") == std::string_view::npos;
}

// How many of each separator a line holds.
std::array<std::size_t, 4> Shape(std::string_view line) {
  std::array<std::size_t, 4> counts{};
  for (const char c : line) {
    counts[0] += c == ',' ? 1 : 0;
    counts[1] += c == ';' ? 1 : 0;
    counts[2] += c == '\t' ? 1 : 0;
    counts[3] += c == '|' ? 1 : 0;
  }
  return counts;
}

bool StartsWithDigit(std::string_view line) {
  const std::size_t start = line.find_first_not_of(" \t\"");
  return start != std::string_view::npos && line[start] >= '0' && line[start] <= '9';
}

// The lines at the end of a whole file that look like a footer below the
// rows, taken off so that they do not decide the layout (the reader makes
// sure of them with it): text lines, at most a few, below a row that
// starts with a digit; or, below rows that start otherwise (a pair), those
// split otherwise than the row above them, which is split as the line
// above it.
void DropFooter(std::vector<SampleLine>& lines) {
  std::vector<std::size_t> last;  // the last lines that are not blank, from the last
  for (std::size_t i = lines.size(); i > 0 && last.size() <= kMostFooterLines + 1;) {
    --i;
    if (Blank(lines[i].text)) {
      continue;
    }
    last.push_back(i);
    if (!StartsWithLetter(lines[i].text)) {
      break;
    }
  }
  std::size_t footer = 0;  // lines from the last
  const std::size_t texts = last.empty() || !StartsWithLetter(lines[last.back()].text)
                                ? last.size() - (last.empty() ? 0 : 1)
                                : last.size();
  if (texts < last.size() && StartsWithDigit(lines[last.back()].text)) {
    footer = texts <= kMostFooterLines ? texts : 0;
  } else {
    for (std::size_t k = 1; k + 1 < last.size() && k <= kMostFooterLines && footer == 0; ++k) {
      const auto shape = Shape(lines[last[k]].text);
      bool apart = Shape(lines[last[k + 1]].text) == shape;
      for (std::size_t f = 0; f < k && apart; ++f) {
        apart = StartsWithLetter(lines[last[f]].text) && Shape(lines[last[f]].text) != shape;
      }
      footer = apart ? k : 0;
    }
  }
  if (footer > 0) {
    lines.resize(last[footer - 1]);
  }
}

}  // namespace

void SplitSampleLines(LayoutSample& sample, std::string_view text, bool whole) {
  const std::string& name = sample.name;
  // Files that are not lines of UTF-8 text, named as what they are.
  const std::size_t first = sample.skipRows + 1;
  const std::string_view line1 = text.substr(0, text.find('\n'));
  if (text.starts_with("\xFF\xFE") || text.starts_with("\xFE\xFF") ||
      line1.find('\0') != std::string_view::npos) {
    throw InputError(name, first, 1,
                     "the file is UTF-16 text (or holds NUL bytes): save it as UTF-8 CSV");
  }
  if (const auto cr = line1.find('\r'); cr != std::string_view::npos && cr + 1 < line1.size()) {
    throw InputError(name, first, cr + 1,
                     "the lines end in a lone CR (carriage return), as in old Mac files: convert "
                     "the line ends to LF or CR LF");
  }
  sample.lines = SplitLines(text, whole, sample.skipRows);
  if (whole) {
    DropFooter(sample.lines);
  }
  if (sample.lines.empty() && sample.options.skipRows > 0 && whole) {
    // A number beyond the file is a slip of the command line, not of the file.
    throw UsageError(UsageError::Mark("skip-rows", std::to_string(sample.options.skipRows)) +
                     " leaves no line of " + name + " to read (it has " +
                     std::to_string(sample.skipRows) + " line" + (sample.skipRows == 1 ? "" : "s") +
                     ")");
  }
  if (sample.lines.empty() && sample.options.columns.empty()) {
    throw InputError(name, first, 1,
                     sample.options.skipRows > 0
                         ? MarkOption("skip-rows", std::to_string(sample.options.skipRows)) +
                               " leaves no line of the file to read (it has " +
                               std::to_string(sample.skipRows) + ")"
                         : std::string("the file is empty: expected a header row naming time, "
                                       "bid and ask, or time, open, high, low and close"));
  }
}

}  // namespace tarnvex::replay
