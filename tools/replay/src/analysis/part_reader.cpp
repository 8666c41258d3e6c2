#include "analysis/part_reader.h"

#include <tarnvex/replay/errors.h>

#include <algorithm>
#include <istream>
#include <limits>
#include <nlohmann/json.hpp>
#include <streambuf>
#include <type_traits>

#include "analysis/part_format.h"
#include "analysis/sweep_grid.h"
#include "util/json.h"
#include "util/numbers.h"

namespace tarnvex::replay {
namespace {

using Json = nlohmann::json;

class PartReader {
 public:
  explicit PartReader(std::string file) : file_(std::move(file)) {}

  [[noreturn]] void Fail(const std::string& problem) const {
    throw InputError(file_, 0, 0,
                     "not a part of a sweep written with " + MarkOption("shard") + ": " + problem);
  }
  [[noreturn]] void FailOld(const std::string& problem) const {
    throw InputError(file_, 0, 0, problem);
  }
  const Json& Member(const Json& object, const char* key) const {
    if (!object.is_object() || !object.contains(key)) {
      Fail(std::string("\"") + key + "\" is missing");
    }
    return object[key];
  }
  std::uint64_t Count(const Json& value, const char* what) const {
    if (!value.is_number_unsigned()) {
      Fail(std::string(what) + " is not a whole number of 0 or more");
    }
    return value.get<std::uint64_t>();
  }
  std::string Text(const Json& value, const char* what) const {
    if (!value.is_string()) {
      Fail(std::string(what) + " is not a string");
    }
    return value.get<std::string>();
  }
  double Number(const Json& value, const char* what) const {
    if (value.is_number()) {
      return value.get<double>();
    }
    if (value.is_string()) {
      const std::string text = value.get<std::string>();
      if (text == "inf") {
        return std::numeric_limits<double>::infinity();
      }
      if (text == "-inf") {
        return -std::numeric_limits<double>::infinity();
      }
      if (text == "nan") {
        return std::numeric_limits<double>::quiet_NaN();
      }
    }
    Fail(std::string(what) + " is not a number");
  }
  std::optional<double> Figure(const Json& value, const char* what) const {
    if (value.is_null()) {
      return std::nullopt;
    }
    return Number(value, what);
  }

 private:
  std::string file_;
};

// The part's number and its count, and the hashes that say which sweep it
// belongs to.
void ReadPlace(const PartReader& in, const Json& json, SweepPart& part) {
  part.part = in.Count(in.Member(json, "part"), "\"part\"");
  part.parts = in.Count(in.Member(json, "parts"), "\"parts\"");
  if (part.parts < 1 || part.part < 1 || part.part > part.parts) {
    in.Fail("its part " + std::to_string(part.part) + " of " + std::to_string(part.parts) +
            " does not exist");
  }
  if (part.parts > kMostCombinations) {
    in.Fail("it is one of " + std::to_string(part.parts) + " parts, more than the " +
            std::to_string(kMostCombinations) + " a sweep is shared out in");
  }
  const Json& sweep = in.Member(json, "sweep");
  part.identity.settings = in.Text(in.Member(sweep, "settings"), "\"settings\"");
  part.identity.axes = in.Text(in.Member(sweep, "axes"), "\"axes\"");
  part.identity.prices = in.Text(in.Member(sweep, "prices"), "\"prices\"");
  part.identity.orders = in.Text(in.Member(sweep, "orders"), "\"orders\"");
  part.identity.options = in.Text(in.Member(sweep, "options"), "\"options\"");
  if (in.Text(in.Member(sweep, "fingerprint"), "\"fingerprint\"") != part.identity.Fingerprint()) {
    in.Fail("its fingerprint does not match its parts (was it edited?)");
  }
}

void ReadAxes(const PartReader& in, const Json& json, SweepTable& r) {
  const Json& axes = in.Member(json, "axes");
  if (!axes.is_array()) {
    in.Fail("\"axes\" is not a list");
  }
  for (const Json& entry : axes) {
    SweepAxis axis{FindSetting(in.Text(in.Member(entry, "name"), "an axis' name")), {}, {}};
    if (axis.setting == nullptr) {
      in.Fail("an axis sweeps an unknown setting");
    }
    const Json& values = in.Member(entry, "values");
    if (!values.is_array() || values.empty()) {
      in.Fail("an axis has no values");
    }
    for (const Json& value : values) {
      axis.values.push_back(in.Number(value, "an axis' value"));
      axis.texts.push_back(Exact(axis.values.back()));
    }
    r.axes.push_back(std::move(axis));
  }
}

// "ticks" alone, or the paths of bars.
void ReadPaths(const PartReader& in, const Json& json, SweepTable& r) {
  const Json& paths = in.Member(json, "paths");
  if (!paths.is_array() || paths.empty() || paths.size() > kMostPaths) {
    in.Fail("\"paths\" is not a list of paths");
  }
  for (const Json& entry : paths) {
    const std::string name = in.Text(entry, "a path");
    if (name == "ticks" && paths.size() == 1) {
      continue;
    }
    const auto* const path = std::find_if(std::begin(kAllPaths), std::end(kAllPaths),
                                          [&](Path p) { return name == PathName(p); });
    if (path == std::end(kAllPaths)) {
      in.Fail("unknown path " + JsonString(name));
    }
    r.layout.bars = true;
    r.layout.paths.push_back(*path);
  }
}

// The ranking, the money and the combinations of the whole sweep, which
// must be those of its axes: the grid their product, every combination of
// it replayed or some drawn from it.
void ReadShape(const PartReader& in, const Json& json, SweepPart& part) {
  SweepTable& r = part.results;
  const Json& ranking = in.Member(json, "ranking");
  const auto by = FindRankBy(in.Text(in.Member(ranking, "by"), "the ranking"));
  if (!by) {
    in.Fail("unknown ranking");
  }
  r.ranking.by = *by;
  r.ranking.minOrders = in.Count(in.Member(ranking, "min_orders"), "\"min_orders\"");
  const Json& neighbours = in.Member(ranking, "neighbours");
  if (!neighbours.is_boolean()) {
    in.Fail("\"neighbours\" is not true or false");
  }
  r.ranking.neighbours = neighbours.get<bool>();
  const Json& money = in.Member(json, "money");
  r.money.pointValue = in.Figure(in.Member(money, "point_value"), "\"point_value\"");
  r.money.currency = in.Text(in.Member(money, "currency"), "\"currency\"");
  r.grid = in.Count(in.Member(json, "grid"), "\"grid\"");
  const Json& seed = in.Member(json, "seed");
  if (!seed.is_null()) {
    r.seed = in.Count(seed, "\"seed\"");
  }
  r.replayed = in.Count(in.Member(json, "combinations"), "\"combinations\"");
  std::uint64_t grid = 0;
  try {
    grid = GridSize(r.axes);
  } catch (const UsageError&) {
    in.Fail("its axes have more than " + std::to_string(kMostGrid) + " combinations");
  }
  if (json.contains("kept")) {
    const Json& kept = in.Member(json, "kept");
    if (!kept.is_array() || kept.empty() || kept.size() > kMostCombinations) {
      in.Fail("\"kept\" is not a list of the grid's combinations");
    }
    std::vector<std::uint64_t>& list = r.kept.emplace();
    for (const Json& entry : kept) {
      const std::uint64_t combination = in.Count(entry, "a kept combination");
      if (combination >= grid || (!list.empty() && combination <= list.back())) {
        in.Fail("its kept combinations are not places in the grid, ascending, none twice");
      }
      list.push_back(combination);
    }
  }
  const std::uint64_t kept = r.kept ? r.kept->size() : r.grid;
  if (r.grid != grid || r.replayed > kMostCombinations || r.replayed < 1 || r.replayed > kept ||
      (!r.seed && r.replayed != kept)) {
    in.Fail("its " + std::to_string(r.replayed) + " combinations of " + std::to_string(r.grid) +
            " are not those of its axes");
  }
  if (part.parts > r.replayed) {
    in.Fail("it is one of " + std::to_string(part.parts) + " parts of a sweep of " +
            std::to_string(r.replayed) + " combinations");
  }
}

// The names of the figures, which must be those this tool writes, in its
// order.
void ReadFields(const PartReader& in, const Json& json, const std::vector<std::string>& names) {
  const Json& fields = in.Member(json, "fields");
  if (!fields.is_array() || fields.size() != names.size()) {
    in.Fail("its fields are not those this tool writes");
  }
  for (std::size_t f = 0; f < names.size(); ++f) {
    if (in.Text(fields[f], "a field") != names[f]) {
      in.Fail("its fields are not those this tool writes");
    }
  }
}

// One path's figures of a row, in the order of the fields.
void ReadResult(const PartReader& in, const Json& result, std::size_t fields, SweepRow& row) {
  if (!result.is_array() || result.size() != fields) {
    in.Fail("a result does not have every field");
  }
  Summary summary;
  Statistics statistics;
  std::size_t f = 0;
  VisitFigures(summary, statistics, [&](const char* name, auto& value) {
    const Json& field = result[f++];
    using Value = std::decay_t<decltype(value)>;
    if constexpr (std::is_same_v<Value, std::size_t>) {
      value = in.Count(field, name);
    } else if constexpr (std::is_same_v<Value, double>) {
      value = in.Number(field, name);
    } else {
      value = in.Figure(field, name);
    }
  });
  row.perPath.push_back(summary);
  row.statistics.push_back(std::move(statistics));
}

// A row as it is read, before the axes it belongs to are known: its
// combination and every path's figures.
SweepRow ReadRow(const PartReader& in, const Json& entry, std::size_t fields) {
  SweepRow row{in.Count(in.Member(entry, "combination"), "a combination"), {}, {}, {}, 0};
  const Json& results = in.Member(entry, "results");
  if (!results.is_array() || results.empty() || results.size() > kMostPaths) {
    in.Fail("a row does not have a result for every path");
  }
  for (const Json& result : results) {
    ReadResult(in, result, fields, row);
  }
  return row;
}

// The rows on the sweep's grid, each with its values and its rank key.
void PlaceRows(const PartReader& in, SweepTable& r) {
  for (SweepRow& row : r.rows) {
    if (row.combination >= r.grid) {
      in.Fail("combination " + std::to_string(row.combination) + " is not on the grid");
    }
    if (row.perPath.size() != r.layout.Runs()) {
      in.Fail("a row does not have a result for every path");
    }
    row.values = CombinationValues(r.axes, row.combination);
    row.rankKey = row.perPath.front().totalPoints;
    for (const Summary& s : row.perPath) {
      row.rankKey = std::min(row.rankKey, s.totalPoints);
    }
  }
}

// The bytes of a part as a stream for the JSON parser: the start already
// looked at, then the rest of the source.
class PartBytes final : public std::streambuf {
 public:
  PartBytes(std::string start, ByteSource& rest) : buffer_(std::move(start)), rest_(rest) {
    Expose();
  }
  // Bytes handed to the parser so far.
  [[nodiscard]] std::size_t Delivered() const { return delivered_; }

 protected:
  int_type underflow() override {
    if (gptr() < egptr()) {
      return traits_type::to_int_type(*gptr());
    }
    buffer_.resize(std::size_t{1} << 16);
    buffer_.resize(rest_.Read(buffer_.data(), buffer_.size()));
    Expose();
    return buffer_.empty() ? traits_type::eof() : traits_type::to_int_type(*gptr());
  }

 private:
  void Expose() {
    setg(buffer_.data(), buffer_.data(), buffer_.data() + buffer_.size());
    delivered_ += buffer_.size();
  }
  std::string buffer_;
  ByteSource& rest_;
  std::size_t delivered_ = 0;
};

// A part begins as the tool writes it, {"tarnvex_replay_part": FORMAT:
// looked at before anything is parsed, so that another file (a JSON of
// hundreds of MB) is refused at once. Returns the bytes read.
std::string ReadStart(const PartReader& in, ByteSource& source) {
  std::string start(256, '\0');
  std::size_t got = 0;
  while (got < start.size()) {
    const std::size_t n = source.Read(start.data() + got, start.size() - got);
    if (n == 0) {
      break;
    }
    got += n;
  }
  start.resize(got);
  std::size_t at = 0;
  const auto blanks = [&] {
    while (at < start.size() &&
           (start[at] == ' ' || start[at] == '\t' || start[at] == '\n' || start[at] == '\r')) {
      ++at;
    }
  };
  const auto expect = [&](std::string_view text) {
    blanks();
    const bool found = start.compare(at, text.size(), text) == 0;
    at += text.size();
    return found;
  };
  if (!expect("{") || !expect("\"tarnvex_replay_part\"") || !expect(":")) {
    in.Fail("it does not begin as a part does, with {\"tarnvex_replay_part\": " +
            std::to_string(kPartFormat));
  }
  blanks();
  const std::size_t digits = start.find_first_not_of("0123456789", at);
  const std::string format = start.substr(at, digits == std::string::npos ? 0 : digits - at);
  if (format != std::to_string(kPartFormat)) {
    // A part of an earlier format is a part still: say so, not that it is none.
    if (format.size() == 1 && format[0] >= '1' && format[0] < '0' + kPartFormat) {
      in.FailOld("it is a part of format " + format +
                 ", written by an older tarnvex-replay; this one merges parts of format " +
                 std::to_string(kPartFormat) + " only: write the parts again with it");
    }
    in.Fail("it is of format " + (format.empty() ? std::string("?") : format.substr(0, 9)) +
            "; this tool reads parts of format " + std::to_string(kPartFormat) +
            ": write the parts again with this tool");
  }
  return start;
}

// The members of a part; any other is skipped unread.
bool KnownMember(const std::string& key) {
  static const char* const kMembers[] = {"tarnvex_replay_part",
                                         "part",
                                         "parts",
                                         "digest",
                                         "sweep",
                                         "axes",
                                         "paths",
                                         "ranking",
                                         "money",
                                         "grid",
                                         "seed",
                                         "combinations",
                                         "kept",
                                         "fields",
                                         "rows"};
  return std::any_of(std::begin(kMembers), std::end(kMembers),
                     [&](const char* member) { return key == member; });
}

// Parses a part in one pass: each row is read off as soon as it is parsed
// and dropped from the parse, so that memory holds the rows read, not the
// whole text; every count a part may hold is bounded as it is read.
}  // namespace

SweepPart ReadPartFrom(const std::string& file, ByteSource& source) {
  const PartReader in(file);
  PartBytes bytes(ReadStart(in, source), source);
  std::istream stream(&bytes);
  const std::vector<std::string> names = PartFieldNames();
  const std::size_t mostInRow = 8 + kMostPaths * (names.size() + 1);
  std::vector<SweepRow> rows;
  std::string member;
  std::size_t otherValues = 0;
  std::size_t rowValues = 0;
  const auto keep = [&](int depth, Json::parse_event_t event, Json& parsed) {
    using ParseEvent = Json::parse_event_t;
    if (depth == 1 && event == ParseEvent::key) {
      member = parsed.get<std::string>();
      return KnownMember(member);
    }
    const bool inRows = member == "rows" && depth >= 2;
    if (event == ParseEvent::value || event == ParseEvent::object_start ||
        event == ParseEvent::array_start) {
      if (inRows && ++rowValues > mostInRow) {
        in.Fail("a row holds more than the figures of " + std::to_string(kMostPaths) + " paths");
      }
      if (!inRows && ++otherValues > kMostOtherValues) {
        in.Fail("it holds more than " + std::to_string(kMostOtherValues) +
                " values besides its rows, more than the axes of any sweep");
      }
    }
    if (inRows && depth == 2 && event == ParseEvent::object_end) {
      if (rows.size() == kMostCombinations) {
        in.Fail("it holds more than " + std::to_string(kMostCombinations) +
                " rows, more than a sweep replays");
      }
      rows.push_back(ReadRow(in, parsed, names.size()));
      rowValues = 0;
      return false;
    }
    return true;
  };
  Json json;
  try {
    json = Json::parse(stream, keep);
  } catch (const Json::parse_error& error) {
    // The parser fails one byte past the end of a file that ends early.
    const bool early = error.byte > bytes.Delivered();
    in.Fail(early ? std::string("it is not JSON: it ends early (cut short?)")
                  : "it is not JSON (at byte " + std::to_string(error.byte) + ")");
  }
  SweepPart part;
  ReadPlace(in, json, part);
  SweepTable& r = part.results;
  ReadAxes(in, json, r);
  ReadPaths(in, json, r);
  ReadShape(in, json, part);
  ReadFields(in, json, names);
  const Json& left = in.Member(json, "rows");
  if (!left.is_array() || !left.empty()) {
    in.Fail("\"rows\" is not a list of rows");
  }
  r.rows = std::move(rows);
  PlaceRows(in, r);
  if (in.Text(in.Member(json, "digest"), "\"digest\"") != PartDigest(part)) {
    in.Fail("its digest does not match its content (was it edited?)");
  }
  return part;
}

}  // namespace tarnvex::replay
