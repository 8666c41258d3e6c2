// The first lines of the file, after the checks of what is no text of
// lines at all: UTF-16, NUL bytes, line ends of a lone CR, nothing.
#include <tarnvex/replay/errors.h>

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
