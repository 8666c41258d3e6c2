#include "input/orders_file.h"

#include <tarnvex/replay/errors.h>

#include <algorithm>
#include <cstring>

#include "input/fields.h"
#include "input/line_reader.h"
#include "input/times/time_parser.h"
#include "util/text.h"

namespace tarnvex::replay {
namespace {

// Finds the columns of a header by name; the reader calls it once.
struct Header {
  std::vector<std::string> names;
  [[nodiscard]] int Find(std::string_view name) const {
    for (std::size_t i = 0; i < names.size(); ++i) {
      if (names[i] == name) {
        return static_cast<int>(i);
      }
    }
    return -1;
  }
};

Header ReadHeader(LineReader& lines, std::vector<Field>& fields, const char* expected) {
  std::string_view line;
  if (!lines.Next(line)) {
    throw InputError(lines.Name(), 1, 1,
                     std::string("the file is empty: expected a header row naming ") + expected);
  }
  // Taken off before the split, or the mark would stay glued to the first name and a leading time
  // column would not be found.
  if (line.size() >= 3 && std::memcmp(line.data(), "\xEF\xBB\xBF", 3) == 0) {
    line.remove_prefix(3);  // a byte order mark
  }
  // Files that are not lines of UTF-8 text, named as what they are.
  if ((line.size() >= 2 && (std::memcmp(line.data(), "\xFF\xFE", 2) == 0 ||
                            std::memcmp(line.data(), "\xFE\xFF", 2) == 0)) ||
      line.find('\0') != std::string_view::npos) {
    lines.Fail(1, "the file is UTF-16 text (or holds NUL bytes): save it as UTF-8 CSV");
  }
  if (const auto cr = line.find('\r'); cr != std::string_view::npos) {
    lines.Fail(cr + 1,
               "the lines end in a lone CR (carriage return), as in old Mac files: convert the "
               "line ends to LF or CR LF");
  }
  SplitFields(line, fields);
  for (const Field& field : fields) {
    if (field.text.starts_with('"') != field.text.ends_with('"')) {
      lines.Fail(field.offset + 1, QuotedFieldMessage(field.text));
    }
  }
  Header header;
  for (const Field& field : fields) {
    std::string name = LowerAscii(field.text);
    // Find gives the first match, so a second column of the same name would be ignored silently.
    // Unnamed columns may repeat, since no lookup asks for an empty name.
    if (!name.empty() && header.Find(name) >= 0) {
      lines.Fail(field.offset + 1,
                 "the header names the column " + QuoteInput(field.text) + " twice");
    }
    header.names.push_back(std::move(name));
  }
  return header;
}

}  // namespace

std::vector<OrderRequest> ReadOrders(const std::string& name, std::unique_ptr<ByteSource> source) {
  LineReader lines(name, std::move(source));
  std::vector<Field> fields;
  const Header header = ReadHeader(lines, fields, "time and type");
  int timeColumn = header.Find("time");
  if (timeColumn < 0) {
    timeColumn = header.Find("timestamp");
  }
  if (timeColumn < 0) {
    timeColumn = header.Find("date");
  }
  const int typeColumn = header.Find("type");
  if (timeColumn < 0 || typeColumn < 0) {
    lines.Fail(1,
               "unknown column layout: an orders file names the columns time and type "
               "(type is buy or sell)");
  }
  // An empty cell: no close by time.
  const int closeColumn = header.Find("close_time");
  const auto needed = static_cast<std::size_t>(std::max({timeColumn, typeColumn, closeColumn})) + 1;
  TimeParser times;
  TimeParser closeTimes;  // each keeps the minute it read last
  std::vector<OrderRequest> orders;
  std::string_view line;
  while (lines.Next(line)) {
    if (line.empty()) {
      continue;
    }
    SplitFields(line, fields);
    if (fields.size() < needed) {
      lines.Fail(line.size() + 1, "the row has " + std::to_string(fields.size()) +
                                      " fields, but the header names " +
                                      std::to_string(header.names.size()) + " columns");
    }
    const Field& timeField = fields[static_cast<std::size_t>(timeColumn)];
    const Field& typeField = fields[static_cast<std::size_t>(typeColumn)];
    OrderRequest order{0, 0, lines.LineNumber()};
    std::string error;
    std::size_t offset = 0;
    if (!times.Parse(timeField.text, order.time, error, offset)) {
      lines.Fail(timeField.offset + offset + 1, error);
    }
    if (order.time < kEarliestTime || order.time > kLatestTime) {
      lines.Fail(timeField.offset + 1, OutsideClockMessage(timeField.text));
    }
    const std::string type = LowerAscii(typeField.text);
    if (type == "buy") {
      order.type = 0;
    } else if (type == "sell") {
      order.type = 1;
    } else {
      lines.Fail(typeField.offset + 1,
                 "the order type " + QuoteInput(typeField.text) + " is neither buy nor sell");
    }
    if (closeColumn >= 0 && !fields[static_cast<std::size_t>(closeColumn)].text.empty()) {
      const Field& closeField = fields[static_cast<std::size_t>(closeColumn)];
      double close = 0;
      if (!closeTimes.Parse(closeField.text, close, error, offset)) {
        lines.Fail(closeField.offset + offset + 1, "close_time: " + error);
      }
      if (close < kEarliestTime || close > kLatestTime) {
        lines.Fail(closeField.offset + 1, "close_time: " + OutsideClockMessage(closeField.text));
      }
      if (close < order.time) {
        lines.Fail(closeField.offset + 1, "the close time " + QuoteInput(closeField.text) +
                                              " is before the order's time " +
                                              QuoteInput(timeField.text));
      }
      order.closeTime = close;
    }
    orders.push_back(order);
  }
  std::stable_sort(orders.begin(), orders.end(),
                   [](const OrderRequest& a, const OrderRequest& b) { return a.time < b.time; });
  return orders;
}
}  // namespace tarnvex::replay
