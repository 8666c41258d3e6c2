#include "input/layout/known_names.h"

#include <fast_float/fast_float.h>
#include <tarnvex/replay/errors.h>

#include "input/times/time_layouts.h"
#include "util/text.h"

namespace tarnvex::replay {
namespace {

struct KnownName {
  const char* name;
  ColumnRole role;
};

// The names a header has always been read by, compared in any case.
constexpr KnownName kFirstNames[] = {
    {"time", ColumnRole::Time},     {"timestamp", ColumnRole::Time}, {"date", ColumnRole::Time},
    {"bid", ColumnRole::Bid},       {"ask", ColumnRole::Ask},        {"open", ColumnRole::Open},
    {"high", ColumnRole::High},     {"low", ColumnRole::Low},        {"close", ColumnRole::Close},
    {"spread", ColumnRole::Spread},
};

// Other names files give the same columns, compared as Plain text. They
// are taken only where no column has one of the first names.
constexpr KnownName kOtherNames[] = {
    {"datetime", ColumnRole::Time},
    {"gmttime", ColumnRole::Time},
    {"utctime", ColumnRole::Time},
    {"timeutc", ColumnRole::Time},
    {"timegmt", ColumnRole::Time},
    {"bidprice", ColumnRole::Bid},
    {"bestbid", ColumnRole::Bid},
    {"askprice", ColumnRole::Ask},
    {"bestask", ColumnRole::Ask},
    {"offer", ColumnRole::Ask},
    {"offerprice", ColumnRole::Ask},
    {"price", ColumnRole::Price},
    {"last", ColumnRole::Price},
    {"lastprice", ColumnRole::Price},
    {"tradeprice", ColumnRole::Price},
    {"bidopen", ColumnRole::Open},
    {"openbid", ColumnRole::Open},
    {"bidhigh", ColumnRole::High},
    {"highbid", ColumnRole::High},
    {"bidlow", ColumnRole::Low},
    {"lowbid", ColumnRole::Low},
    {"bidclose", ColumnRole::Close},
    {"closebid", ColumnRole::Close},
    {"askopen", ColumnRole::AskOpen},
    {"openask", ColumnRole::AskOpen},
    {"askhigh", ColumnRole::AskHigh},
    {"highask", ColumnRole::AskHigh},
    {"asklow", ColumnRole::AskLow},
    {"lowask", ColumnRole::AskLow},
    {"askclose", ColumnRole::AskClose},
    {"closeask", ColumnRole::AskClose},
    {"opentime", ColumnRole::Time},
    {"begin", ColumnRole::Time},
    {"bid1", ColumnRole::Bid},
    {"ask1", ColumnRole::Ask},
    {"adjclose", ColumnRole::Close},
    {"adjustedclose", ColumnRole::Close},
};

// The names exporters write in other languages (and by their format),
// compared in lower case, accents kept. Taken as the other names are.
constexpr KnownName kWrittenNames[] = {
    // Chinese, simplified and traditional.
    {"日期", ColumnRole::Time},
    {"时间", ColumnRole::Time},
    {"時間", ColumnRole::Time},
    {"开盘", ColumnRole::Open},
    {"开盘价", ColumnRole::Open},
    {"開盤", ColumnRole::Open},
    {"開盤價", ColumnRole::Open},
    {"最高", ColumnRole::High},
    {"最高价", ColumnRole::High},
    {"最高價", ColumnRole::High},
    {"最低", ColumnRole::Low},
    {"最低价", ColumnRole::Low},
    {"最低價", ColumnRole::Low},
    {"收盘", ColumnRole::Close},
    {"收盘价", ColumnRole::Close},
    {"收盤", ColumnRole::Close},
    {"收盤價", ColumnRole::Close},
    {"买入", ColumnRole::Bid},
    {"卖出", ColumnRole::Ask},
    {"买一价", ColumnRole::Bid},
    {"卖一价", ColumnRole::Ask},
    {"最新价", ColumnRole::Price},
    {"价格", ColumnRole::Price},
    // Portuguese and Spanish.
    {"data", ColumnRole::Time},
    {"hora", ColumnRole::Time},
    {"fecha", ColumnRole::Time},
    {"abertura", ColumnRole::Open},
    {"apertura", ColumnRole::Open},
    {"máximo", ColumnRole::High},
    {"máxima", ColumnRole::High},
    {"maximo", ColumnRole::High},
    {"mínimo", ColumnRole::Low},
    {"mínima", ColumnRole::Low},
    {"minimo", ColumnRole::Low},
    {"fechamento", ColumnRole::Close},
    {"cierre", ColumnRole::Close},
    {"último", ColumnRole::Price},
    // German.
    {"datum", ColumnRole::Time},
    {"zeit", ColumnRole::Time},
    {"uhrzeit", ColumnRole::Time},
    {"eröffnung", ColumnRole::Open},
    {"erster", ColumnRole::Open},
    {"hoch", ColumnRole::High},
    {"tief", ColumnRole::Low},
    {"schluss", ColumnRole::Close},
    {"schlusskurs", ColumnRole::Close},
    {"letzter", ColumnRole::Price},
    // Russian.
    {"дата", ColumnRole::Time},
    {"время", ColumnRole::Time},
    {"открытие", ColumnRole::Open},
    {"максимум", ColumnRole::High},
    {"минимум", ColumnRole::Low},
    {"закрытие", ColumnRole::Close},
    {"цена", ColumnRole::Price},
    // Columns named by their format.
    {"yyyy.mm.dd", ColumnRole::Time},
    {"yyyymmdd", ColumnRole::Time},
    {"hh:mm", ColumnRole::Time},
    {"hh:mm:ss", ColumnRole::Time},
};

// Columns the tool knows and leaves aside.
constexpr const char* kIgnoredNames[] = {
    "volume",    "vol",       "tickvolume",  "tickvol",      "realvolume", "bidvolume",
    "askvolume", "volumebid", "volumeask",   "openinterest", "oi",         "count",
    "trades",    "amount",    "quotevolume", "basevolume",   "quantidade", "negocios",
};

// Lower case of the letters exporters capitalize: ASCII, Latin-1 (Á, Ö)
// and Cyrillic (Д, Ё); other bytes as they are.
std::string LowerLetters(std::string_view text) {
  std::string lower;
  lower.reserve(text.size());
  for (std::size_t i = 0; i < text.size(); ++i) {
    const auto c = static_cast<unsigned char>(text[i]);
    if (c >= 'A' && c <= 'Z') {
      lower += static_cast<char>(c - 'A' + 'a');
      continue;
    }
    if ((c == 0xC3 || c == 0xD0) && i + 1 < text.size()) {
      const auto next = static_cast<unsigned char>(text[i + 1]);
      unsigned point = ((c & 0x1Fu) << 6) | (next & 0x3Fu);
      if ((point >= 0xC0 && point <= 0xDE && point != 0xD7) || (point >= 0x410 && point <= 0x42F)) {
        point += 0x20;
      } else if (point >= 0x400 && point <= 0x40F) {
        point += 0x50;
      }
      lower += static_cast<char>(0xC0 | (point >> 6));
      lower += static_cast<char>(0x80 | (point & 0x3F));
      ++i;
      continue;
    }
    lower += static_cast<char>(c);
  }
  return lower;
}

// Blanks, quotes and brackets around a name, never its letters.
std::string_view TrimAround(std::string_view text) {
  const auto around = [](char c) {
    return c == ' ' || c == '\t' || c == '"' || c == '\'' || c == '<' || c == '>' || c == '(' ||
           c == ')' || c == '[' || c == ']';
  };
  while (!text.empty() && around(text.front())) {
    text.remove_prefix(1);
  }
  while (!text.empty() && around(text.back())) {
    text.remove_suffix(1);
  }
  return text;
}

// The names above as a GBK header writes them: such a header is read
// only where its bytes are one of these.
struct GbkName {
  const char* bytes;
  const char* text;
};
constexpr GbkName kGbkNames[] = {
    {"\xC8\xD5\xC6\xDA", "日期"},           {"\xCA\xB1\xBC\xE4", "时间"},
    {"\xBF\xAA\xC5\xCC", "开盘"},           {"\xBF\xAA\xC5\xCC\xBC\xDB", "开盘价"},
    {"\xD7\xEE\xB8\xDF", "最高"},           {"\xD7\xEE\xB8\xDF\xBC\xDB", "最高价"},
    {"\xD7\xEE\xB5\xCD", "最低"},           {"\xD7\xEE\xB5\xCD\xBC\xDB", "最低价"},
    {"\xCA\xD5\xC5\xCC", "收盘"},           {"\xCA\xD5\xC5\xCC\xBC\xDB", "收盘价"},
    {"\xB3\xC9\xBD\xBB\xC1\xBF", "成交量"}, {"\xB3\xC9\xBD\xBB\xB6\xEE", "成交额"},
    {"\xB4\xFA\xC2\xEB", "代码"},           {"\xC2\xF2\xC8\xEB", "买入"},
    {"\xC2\xF4\xB3\xF6", "卖出"},           {"\xC2\xF2\xD2\xBB\xBC\xDB", "买一价"},
    {"\xC2\xF4\xD2\xBB\xBC\xDB", "卖一价"}, {"\xD7\xEE\xD0\xC2\xBC\xDB", "最新价"},
    {"\xBC\xDB\xB8\xF1", "价格"},
};

void AppendUtf8(std::string& out, unsigned point) {
  if (point < 0x80) {
    out += static_cast<char>(point);
  } else {
    out += static_cast<char>(0xC0 | (point >> 6));
    out += static_cast<char>(0x80 | (point & 0x3F));
  }
}

// Windows-1251: the Cyrillic letters; other bytes above 0x7F as Latin-1
// (no name the tool knows holds them).
std::string FromWindows1251(std::string_view text) {
  std::string out;
  for (const char c : text) {
    const auto b = static_cast<unsigned char>(c);
    AppendUtf8(out, b >= 0xC0 ? 0x410u + (b - 0xC0u) : b == 0xA8 ? 0x401u : b == 0xB8 ? 0x451u : b);
  }
  return out;
}

std::string FromLatin1(std::string_view text) {
  std::string out;
  for (const char c : text) {
    AppendUtf8(out, static_cast<unsigned char>(c));
  }
  return out;
}

std::string FromGbk(std::string_view text) {
  for (const GbkName& name : kGbkNames) {
    if (text == name.bytes) {
      return name.text;
    }
  }
  return std::string(text);
}

}  // namespace

std::vector<std::string> DecodeLegacyNames(const std::vector<Field>& fields) {
  // The code page in which the most names are names the tool knows, a
  // time and prices among them.
  using Decode = std::string (*)(std::string_view);
  std::vector<std::string> best;
  int most = 0;
  for (const Decode decode : {&FromGbk, &FromWindows1251, &FromLatin1}) {
    std::vector<std::string> names;
    bool time = false;
    int known = 0;
    for (const Field& field : fields) {
      names.push_back(decode(field.text));
      bool first = false;
      const ColumnRole role = HeaderRole(names.back(), first);
      time = time || role == ColumnRole::Time;
      known += role != ColumnRole::Ignored ? 1 : 0;
    }
    if (time && known >= 2 && known > most) {
      most = known;
      best = std::move(names);
    }
  }
  return best;
}

const char* const kColumnNames =
    "time, date, bid, ask, price, open, high, low, close, spread, ask_open, ask_high, ask_low, "
    "ask_close, volume; - skips a column";

std::string Plain(std::string_view text) {
  std::string plain;
  for (char c : text) {
    if (c >= 'A' && c <= 'Z') {
      plain += static_cast<char>(c - 'A' + 'a');
    } else if ((c >= 'a' && c <= 'z') || (c >= '0' && c <= '9')) {
      plain += c;
    }
  }
  return plain;
}

ColumnRole GivenRole(const std::string& name) {
  if (name == "-") {
    return ColumnRole::Ignored;
  }
  const std::string plain = Plain(name);
  for (const KnownName& known : kFirstNames) {
    if (plain == known.name) {
      return known.role;
    }
  }
  for (const KnownName& known : kOtherNames) {
    if (plain == known.name) {
      return known.role;
    }
  }
  for (const char* ignored : kIgnoredNames) {
    if (plain == ignored) {
      return ColumnRole::Ignored;
    }
  }
  throw UsageError(UsageError::Mark("columns") + ": " + QuoteInput(name) +
                   " is not a column the tool knows; the "
                   "names are " +
                   kColumnNames);
}

std::string_view TrimPunctuation(std::string_view text) {
  const auto word = [](char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9');
  };
  while (!text.empty() && !word(text.front())) {
    text.remove_prefix(1);
  }
  while (!text.empty() && !word(text.back())) {
    text.remove_suffix(1);
  }
  return text;
}

ColumnRole HeaderRole(std::string_view text, bool& first) {
  const std::string lower = LowerAscii(TrimPunctuation(text));
  for (const KnownName& known : kFirstNames) {
    if (lower == known.name) {
      first = true;
      return known.role;
    }
  }
  first = false;
  const std::string plain = Plain(text);
  for (const KnownName& known : kOtherNames) {
    if (plain == known.name) {
      return known.role;
    }
  }
  const std::string written = LowerLetters(TrimAround(text));
  for (const KnownName& known : kWrittenNames) {
    if (written == known.name) {
      return known.role;
    }
  }
  return ColumnRole::Ignored;
}

std::string Suggestion(const std::vector<Field>& fields) {
  // Fields before the time (a ticker, a code) are skipped: a time is a date,
  // or ten characters or more from a digit on (Unix seconds, ISO 8601).
  std::string names;
  std::size_t start = 0;
  const auto time = [](std::string_view text) {
    return IsDateAlone(text) || (text.size() >= 10 && text[0] >= '0' && text[0] <= '9');
  };
  while (start + 1 < fields.size() && !time(fields[start].text)) {
    names += "-,";
    ++start;
  }
  if (fields.size() >= start + 2 &&
      IsDateAndTimeOfDay(fields[start].text, fields[start + 1].text, true)) {
    names += "date,time";
    start += 2;
  } else {
    names += "time";
    start += 1;
  }
  const std::size_t rest = fields.size() > start ? fields.size() - start : 0;
  double a = 0;
  double b = 0;
  if (rest == 2) {
    fast_float::from_chars(fields[start].text.data(),
                           fields[start].text.data() + fields[start].text.size(), a);
    fast_float::from_chars(fields[start + 1].text.data(),
                           fields[start + 1].text.data() + fields[start + 1].text.size(), b);
  }
  switch (rest) {
    case 0:
      return names;
    case 1:
      return names + ",price";
    case 2:
      // Two prices a little apart are a bid and an ask; else a price and a volume.
      return names + (a > 0 && b >= a && b <= a * 1.01 ? ",bid,ask" : ",price,volume");
    case 3:
      return names + ",bid,ask,volume";
    case 4:
      return names + ",open,high,low,close";
    default: {
      names += ",open,high,low,close,volume";
      for (std::size_t i = 5; i < rest; ++i) {
        names += ",-";
      }
      return names;
    }
  }
}

}  // namespace tarnvex::replay
