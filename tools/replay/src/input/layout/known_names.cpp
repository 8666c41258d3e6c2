#include "input/layout/known_names.h"

#include <fast_float/fast_float.h>
#include <tarnvex/replay/errors.h>

#include "input/times/time_layouts.h"
#include "util/text.h"
#include "util/utf8.h"

namespace tarnvex::replay {
namespace {

// Names in the tables are lower case letters and digits only, because GivenRole compares them with
// the result of Plain: an entry "bid_open" could not match there, "bidopen" does.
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

enum class Page { Gbk, Windows1251, Latin1 };

struct CodePage {
  Page page;
  const char* iconvName;
  const char* name;  // as messages name it
};
constexpr CodePage kCodePages[] = {
    {Page::Gbk, "GBK", "GBK"},
    {Page::Windows1251, "CP1251", "Windows-1251"},
    {Page::Latin1, "ISO-8859-1", "Latin-1"},
};

bool AsciiLetter(unsigned char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }

// Ideographs and the punctuation of CJK text (full-width forms among it).
bool Cjk(char32_t point) {
  return (point >= 0x3000 && point <= 0x303F) || (point >= 0x3400 && point <= 0x4DBF) ||
         (point >= 0x4E00 && point <= 0x9FFF) || (point >= 0xFF00 && point <= 0xFFEF);
}

// Whether a name's bytes read as words of the code page, beyond their
// being valid in it: GBK, words mostly of Chinese characters (two bytes
// each); Windows-1251, words of Cyrillic letters alone; Latin-1, words of
// Latin letters with a few accented ones among them (Máximo, Ação).
bool Reads(Page page, std::string_view bytes, const std::string& text) {
  if (page == Page::Gbk) {
    for (std::size_t i = 0; i < text.size();) {
      const std::size_t at = i;
      const char32_t point = NextCodePoint(text, i);
      if (i - at > 1 && !Cjk(point)) {
        return false;
      }
    }
  }
  for (std::size_t i = 0; i < bytes.size(); ++i) {
    // A word: letters of ASCII and bytes beyond it.
    std::size_t ascii = 0;
    std::size_t beyond = 0;
    bool pairs = true;  // runs of bytes beyond ASCII, two by two
    std::size_t run = 0;
    for (; i < bytes.size(); ++i) {
      const auto c = static_cast<unsigned char>(bytes[i]);
      if (c >= 0x80) {
        const bool letter = page == Page::Gbk           ? true
                            : page == Page::Windows1251 ? c >= 0xC0 || c == 0xA8 || c == 0xB8
                                                        : c >= 0xC0 && c != 0xD7 && c != 0xF7;
        if (!letter) {
          return false;
        }
        ++beyond;
        ++run;
        continue;
      }
      pairs = pairs && run % 2 == 0;
      run = 0;
      if (!AsciiLetter(c)) {
        break;
      }
      ++ascii;
    }
    pairs = pairs && run % 2 == 0;
    if (beyond == 0) {
      continue;
    }
    const bool word = page == Page::Gbk           ? pairs && beyond > ascii
                      : page == Page::Windows1251 ? ascii == 0
                                                  : ascii >= beyond;
    if (!word) {
      return false;
    }
  }
  return true;
}

}  // namespace

LegacyHeader DecodeLegacyNames(const std::vector<Field>& fields) {
  // The code page in which the most names are names the tool knows, a
  // time and prices among them; else the one code page alone in which
  // every name reads as its text.
  LegacyHeader best;
  int most = 0;
  const char* reading = nullptr;
  int readings = 0;
  std::vector<std::string> read;
  for (const CodePage& page : kCodePages) {
    std::vector<std::string> names;
    bool time = false;
    bool all = true;
    int known = 0;
    for (const Field& field : fields) {
      std::string text;
      if (!FromCodePage(page.iconvName, field.text, text)) {
        all = false;
        text = std::string(field.text);
      }
      all = all && Reads(page.page, field.text, text);
      bool first = false;
      const ColumnRole role = HeaderRole(text, first);
      time = time || role == ColumnRole::Time;
      known += role != ColumnRole::Ignored ? 1 : 0;
      names.push_back(std::move(text));
    }
    if (time && known >= 2 && known > most) {
      most = known;
      best = LegacyHeader{names, page.name};
    }
    if (all) {
      ++readings;
      reading = page.name;
      read = std::move(names);
    }
  }
  if (most == 0 && readings == 1) {
    best = LegacyHeader{std::move(read), reading};
  }
  return best;
}

// Written by hand, not built from the tables, so a new name has to be added here as well to show
// in the messages. The underscores are for reading: Plain drops them before the lookup.
const char* const kColumnNames =
    "time, date, bid, ask, price, open, high, low, close, spread, ask_open, ask_high, ask_low, "
    "ask_close, volume; - skips a column";

// Bytes outside ASCII are dropped too, so a name wholly in another script becomes empty and
// matches no table entry.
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

// The result is a view into the caller's text and lives no longer than it. Punctuation between
// letters stays, and a text without an ASCII letter or digit comes back empty.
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
