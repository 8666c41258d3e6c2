// tarnvex-replay on the price files traders have: one small file per
// shape, what `inspect` must say about it, and where the replay of a buy
// opens and closes; the files the tool refuses, and what it says, in the
// same table.
#include <gtest/gtest.h>
#include <zlib.h>
#include <zstd.h>

#include <algorithm>
#include <cstdio>
#include <sstream>
#include <string>
#include <vector>

#include "replay_tool.h"

namespace replay_test {
namespace {

// How a shape's text reaches the tool. The name on disk stays prices.csv for gzip and zstd too, so
// nothing in the name tells the tool that the bytes are packed; the gzip and zstd shapes expect
// inspect to print "prices.csv (gzip)" and "prices.csv (zstd)" all the same. StandardInput also
// writes a plain file, which cat then pipes in.
enum class Packing { Plain, Gzip, Zstd, StandardInput };

// One row of the table, filled in by position, so the order of the fields is part of how rows are
// written. The last three have defaults and are left out by most shapes; a shape that needs note
// must first spell out exitCode 0 and an empty error, as the newest-first shapes do. A row
// describes one of three results: a replay, a file refused with exit code 1, or options refused
// with exit code 2.
struct Shape {
  // Added to the trace of a failed check, which is how a failure inside the one big loop is tied
  // to its shape.
  const char* name;
  std::string text;
  Packing packing;
  // Pasted unquoted into a shell command line, once for inspect and once for the replay, so a
  // value with spaces carries its own single quotes, as --time-format '%m/%d/%Y %H:%M:%S' does. An
  // option that one of the two commands did not accept could not stand here.
  std::string options;   // how to read the file, and --spread
  // PointSize has to suit the decimals of the prices: a poor fit makes the replay print a warning,
  // and the test compares standard error whole. It also scales --spread, which is given in points,
  // so changing it moves the expected opening price.
  std::string settings;  // changes to the quiet settings below
  // Lines inspect must print, whole.
  std::vector<std::string> inspect;
  // The replay of one buy: where it opens and where it closes (at the end
  // of the data); or, for a refusal, the exit code and the message.
  std::string openTime;
  // A buy opens at the ask. For bars without ask prices that is the first open in time order plus
  // the spread in points times PointSize: 1.145980 with --spread 2 and PointSize 0.00001 gives
  // 1.14598 + 0.00002 = 1.14600. For ticks it is the first ask as written. Refusals put 0 here,
  // which the test does not read.
  double openPrice;
  // The time of the last row in time order, in UTC with milliseconds. In a file that runs newest
  // first this is the time of the first data row, not of the bottom one.
  std::string closeTime;
  // A buy closes at the bid, so no spread is added: the last close of a bar file, the last bid of
  // a tick file, or the last price of a trades file.
  double closePrice;
  // What the replay returns: 1 when the file itself is refused, 2 when the options do not hold or
  // do not suffice. The value 2 also makes the test expect " (see --help)" after the message. The
  // code inspect returns is worked out from this and the expected lines, as the two can differ.
  int exitCode = 0;
  // The message without the leading "tarnvex-replay: ", the help hint and the final newline, which
  // the test adds before it compares the whole of standard error.
  std::string error = {};
  // What the replay says on standard error besides (a file read newest
  // first).
  std::string note = {};
};

// Unlike error, this is the complete standard error text, with the program's name and the final
// newline, because the test compares note as it stands. It goes with exit code 0: reading a file
// backwards is reported but does not stop the replay.
const char* kNewestFirstNote =
    "tarnvex-replay: prices.csv runs newest first: it was replayed from its last row to its "
    "first, in time order\n";

// Nothing moves the order: it closes at the end of the data.
const char* kQuiet = "StepPoints = 100000\nTakeProfitPoints = 100000\n";

const char* kColumnNames =
    "(the names: time, date, bid, ask, price, open, high, low, close, spread, ask_open, "
    "ask_high, ask_low, ask_close, volume; - skips a column)";

// Bars of bid and ask prices, the ask two points above the bid throughout,
// so that a buy opens at the ask whether the ask bars or --spread 2 make it.
const char* kAskBarsHeader =
    "\"DateTime\",\"Bid(Open)\",\"Bid(High)\",\"Bid(Low)\",\"Bid(Close)\",\"Ask(Open)\","
    "\"Ask(High)\",\"Ask(Low)\",\"Ask(Close)\"\n";
// The latest of the three bars. Each bar is a string of its own so that two shapes can join the
// same rows in opposite orders and expect the same result; the bid close here, 1.0855, is where
// the buy closes in both.
const char* kAskBars12 =
    "\"2024-03-04 12:00\",\"1.0850\",\"1.0860\",\"1.0845\",\"1.0855\",\"1.0852\",\"1.0862\","
    "\"1.0847\",\"1.0857\"\n";
// The middle bar, second in either order. It gives neither the opening nor the closing price, but
// its time lies between the others, so the rows run strictly one way whichever end comes first.
const char* kAskBars11 =
    "\"2024-03-04 11:00\",\"1.0840\",\"1.0852\",\"1.0838\",\"1.0850\",\"1.0842\",\"1.0854\","
    "\"1.0840\",\"1.0852\"\n";
// The earliest bar, where the buy opens in both orders: the ask open is 1.0832, and the bid open
// plus --spread 2 at PointSize 0.0001 is 1.0830 + 0.0002 = 1.0832 as well.
const char* kAskBars10 =
    "\"2024-03-04 10:00\",\"1.0830\",\"1.0842\",\"1.0828\",\"1.0840\",\"1.0832\",\"1.0844\","
    "\"1.0830\",\"1.0842\"\n";

// The prices are written with six decimals, but the sixth is zero throughout, and inspect is
// expected to count five and suggest 0.00001. Four shapes share these rows: columns named, columns
// guessed, a column name the tool does not know, and zstd. The times carry no zone, so 17:02 is
// 22:02 UTC with --utc-offset -05:00 and stays 17:02 UTC where no offset is given.
const char* kSemicolonBars =
    "20190101 170200;1.145980;1.146010;1.145950;1.145990;0\n"
    "20190101 170300;1.145990;1.146040;1.145970;1.146020;4\n"
    "20190101 170400;1.146020;1.146080;1.146000;1.146070;2\n";

// Ask comes before bid here, so reading the columns by position would swap them. The spreads are
// 35, 30 and 29 points of 0.00001, whose median is the expected 30.0. The last time,
// 1483228861500, lies 61500 ms after the first and tests that the half second survives:
// 00:01:01.500. The gzip shape packs the same text.
const char* kMilliseconds =
    "timestamp,askPrice,bidPrice\n"
    "1483228800000,1.05236,1.05201\n"
    "1483228800250,1.05240,1.05210\n"
    "1483228861500,1.05251,1.05222\n";

// The spreads are 2, 3 and 4 points, so the median is 3.0. The dates have dots and the day first:
// 01.04.2025 is 1 April. The standard input shape uses the same text and must give the same
// opening and closing. The shape with an unknown zone uses it too, but there the expected message
// speaks of the option alone.
const char* kAskFirst =
    "Gmt time,Ask,Bid,AskVolume,BidVolume\n"
    "01.04.2025 00:00:00.123,1.08014,1.08012,1.5,2.25\n"
    "01.04.2025 00:00:01.500,1.08016,1.08013,1,1\n"
    "01.04.2025 00:00:02.250,1.08019,1.08015,0.75,3\n";

// The first row has 90.540000 beside 1.10448420, two numbers that could both be prices, so without
// --columns the tool is expected to refuse rather than guess. With the columns named, the buy
// opens at 90.54 + 2 x 0.01 = 90.56. The zeros after the second decimal do not count: the expected
// suggestion is 0.01, not 0.000001.
const char* kTrades =
    "1672531436,90.540000,1.10448420\n"
    "1672531437,90.550000,0.5\n"
    "1672531440,90.530000,2.25\n"
    "1672531502,90.610000,0.1\n"
    "1672531563,90.580000,3\n";

// Both numbers in 02/03/2010 are at most 12, so the rows fit 3 February and 2 March equally well.
// One shape expects a refusal, one settles it with --time-format, and one appends a row dated
// 02/13/2010, whose 13 can only be a day. Changing these dates to a day above 12 would make the
// refusal shape fail.
const char* kMonthFirst =
    "Time,Open,High,Low,Close\n"
    "02/03/2010 16:53:50,1.36503,1.36521,1.36497,1.36512\n"
    "02/03/2010 16:54:50,1.36512,1.36530,1.36508,1.36526\n";

// A charting library's download: a second header line of tickers and a
// third naming the index, float noise in the prices.
const char* kSeveralHeaderLines =
    "Price,Close,High,Low,Open,Volume\n"
    "Ticker,XYZ,XYZ,XYZ,XYZ,XYZ\n"
    "Datetime,,,,,\n"
    "2024-01-02 14:30:00+00:00,185.6399993896484,185.6999969482422,185.5800018310547,"
    "185.6000061035156,82488700\n"
    "2024-01-02 15:30:00+00:00,185.6699981689453,185.6900024414062,185.6100006103516,"
    "185.6399993896484,1200000\n";

// An exchange's klines: the open time in milliseconds, many more columns.
const char* kKlines =
    "1704067200000,42283.58,42554.57,42261.02,42475.23,1271.68108,1704070799999,53957248.97,"
    "47134,682.57581,28957416.82,0\n"
    "1704070800000,42475.23,42775.00,42431.65,42613.56,1196.37856,1704074399999,50984893.71,"
    "44169,560.12,23880000.1,0\n";

// A financial site's daily history: a byte order mark, quoted numbers with
// thousands, the close named Price, newest first, no final newline.
const char* kDailyHistory =
    "\xEF\xBB\xBF\"Date\",\"Price\",\"Open\",\"High\",\"Low\",\"Vol.\",\"Change %\"\n"
    "\"01/02/2025\",\"2,659.60\",\"2,610.05\",\"2,665.50\",\"2,605.00\",\"201.5K\",\"1.90%\"\n"
    "\"12/31/2024\",\"2,609.95\",\"2,624.35\",\"2,630.10\",\"2,599.80\",\"150.2K\",\"-0.55%\"\n"
    "\"12/30/2024\",\"2,624.35\",\"2,625.00\",\"2,640.00\",\"2,610.00\",\"140.2K\",\"0.10%\"";

// A Brazilian platform's export: names the tool does not know, decimal
// commas with points between thousands, day first, newest first.
const char* kDecimalCommas =
    "Ativo;Data;Hora;Abertura;M\xC3\xA1ximo;M\xC3\xADnimo;Fechamento;Volume;Quantidade\n"
    "XYZ;31/01/2024;17:54:00;5.132,50;5.140,25;5.130,00;5.135,75;1.234.567,00;120\n"
    "XYZ;31/01/2024;17:53:00;5.130,00;5.133,25;5.128,50;5.132,50;1.000.000,00;100\n"
    "XYZ;31/01/2024;17:52:00;5.129,25;5.131,00;5.127,00;5.130,00;900.000,00;90\n";

// Ticks whose header is in a legacy Chinese code page (GBK), not UTF-8.
const char* kLegacyHeader =
    "\xB4\xFA\xC2\xEB,\xC8\xD5\xC6\xDA,\xCA\xB1\xBC\xE4,\xC2\xF2\xC8\xEB,\xC2\xF4\xB3\xF6\n"
    "600000,2024-01-02,09:30:03,10.00,10.02\n"
    "600000,2024-01-02,09:30:06,10.01,10.03\n";

// The names of a GBK header the tool does not know, decoded, and what
// the refusal of an unknown layout says of the names it knows.
const char* const kUnknownGbk =
    "\xE8\x82\xA1\xE7\xA5\xA8, \xE6\x95\xB0\xE6\x8D\xAE, \xE6\x95\xB0\xE5\xB7\xA8, "
    "\xE6\x95\xB0\xE5\x85\xB7, \xE6\x95\xB0\xE8\xB7\x9D";
const char* const kUnknownLayout =
    "a tick file names the columns time, bid and ask; a bar file time, open, high, low and close "
    "(and optionally spread); any case, in any order; the time column may also be called "
    "timestamp or date";

// Ticks, and a footer below them: two text lines, then blank lines.
const char* kFooterTicks =
    "time,bid,ask\n2024-03-07T00:00:00Z,1.10010,1.10020\n2024-03-07T00:00:01Z,1.10030,1.10040\n"
    "Source: Example Exchange\nData provided by Example, Inc.\n\n\n";

// A fixture's lines after its header, for another header or more rows.
std::string AfterHeader(const std::string& text) { return text.substr(text.find('\n') + 1); }

// The same lines ending in CR LF.
std::string Crlf(const std::string& text) {
  std::string crlf;
  for (const char c : text) {
    crlf += c == '\n' ? std::string("\r\n") : std::string(1, c);
  }
  return crlf;
}

std::vector<Shape> Shapes() {
  const std::string minuteBars = "--columns time,open,high,low,close,volume ";
  return {
      {"no header, semicolons, YYYYMMDD HHMMSS at UTC-05:00",
       kSemicolonBars,
       Packing::Plain,
       minuteBars + "--utc-offset -05:00 --spread 2",
       "PointSize = 0.00001",
       {"separator   ';'", "header      none: line 1 holds prices",
        "columns     1: time, named 'time', first row '20190101 170200'",
        "            6: ignored, named 'volume', first row '0'",
        "prices      bars of bid prices, no spread column (the replay takes --spread)",
        "times       YYYYMMDD[ HHMM[SS[fff]]]",
        "zone        UTC-05:00 (--utc-offset), converted to UTC",
        "first       2019-01-01 22:02:00.000 UTC (line 1: '20190101 170200')",
        "last        2019-01-01 22:04:00.000 UTC", "rows        3",
        "point size  0.00001 suggested: the prices are written with 5 decimals"},
       "2019-01-01T22:02:00.000Z",
       1.14600,
       "2019-01-01T22:04:00.000Z",
       1.14607},
      {"no header, ticks with milliseconds glued to the time",
       "20190203 190000994,1.14543,1.14545,0\n"
       "20190203 190001120,1.14544,1.14547,0\n"
       "20190203 190002000,1.14540,1.14543,0\n",
       Packing::Plain,
       "--columns time,bid,ask,volume --utc-offset -05:00",
       "PointSize = 0.00001",
       {"separator   ','", "            2: bid, named 'bid', first row '1.14543'",
        "prices      ticks: bid and ask",
        "first       2019-02-04 00:00:00.994 UTC (line 1: '20190203 190000994')",
        "spread      median 3.0 points of 0.00001"},
       "2019-02-04T00:00:00.994Z",
       1.14545,
       "2019-02-04T00:00:02.000Z",
       1.14540},
      {"no header, a terminal's export: date and time in two columns, server time",
       "2000.01.17,10:00,1.0122,1.0128,1.0114,1.0123,352\n"
       "2000.01.17,10:01,1.0123,1.0127,1.0119,1.0126,210\n"
       "2000.01.17,10:02,1.0126,1.0131,1.0125,1.0130,198\n",
       Packing::Plain,
       "--columns date,time,open,high,low,close,volume --utc-offset +02:00 --spread 3",
       "PointSize = 0.0001",
       {// NOLINTNEXTLINE(bugprone-suspicious-missing-comma): one line in two literals
        "columns     1: time (the date, joined with column 2), named 'date', first row "
        "'2000.01.17'",
        "            2: time of day, named 'time', first row '10:00'",
        "times       YYYY.MM.DD and HH:MM[:SS[.fff]] in two columns",
        "zone        UTC+02:00 (--utc-offset), converted to UTC",
        "first       2000-01-17 08:00:00.000 UTC (line 1: '2000.01.17 10:00')"},
       "2000-01-17T08:00:00.000Z",
       1.0125,
       "2000-01-17T08:02:00.000Z",
       1.0130},
      {"no header, a row id, the pair and a flag around the ticks",
       "284314832,EUR/USD,2007-01-01 20:00:38,1.3232,1.3237,D\n"
       "284314833,EUR/USD,2007-01-01 20:00:39,1.3233,1.3238,D\n"
       "284314834,EUR/USD,2007-01-01 20:00:40,1.3234,1.3239,D\n",
       Packing::Plain,
       "",
       "PointSize = 0.0001",
       {// NOLINTNEXTLINE(bugprone-suspicious-missing-comma): one line in three literals
        "header      none: line 1 holds prices; the columns are guessed from the values of the "
        "first rows, as --columns -,-,time,bid,ask,- names them (pass --columns to name them "
        "otherwise)",
        "columns     1: ignored, first row '284314832'",
        "            2: ignored, first row 'EUR/USD'",
        "            3: time (guessed), first row '2007-01-01 20:00:38'",
        "            6: ignored, first row 'D'",
        "first       2007-01-01 20:00:38.000 UTC (line 1: '2007-01-01 20:00:38')"},
       "2007-01-01T20:00:38.000Z",
       1.3237,
       "2007-01-01T20:00:40.000Z",
       1.3234},
      {"no header, the pair first, YYYYMMDD HH:MM:SS.fff",
       "USD/JPY,20130101 22:00:00.295,86.79,86.80\n"
       "USD/JPY,20130101 22:00:01.100,86.78,86.80\n"
       "USD/JPY,20130101 22:00:02.000,86.80,86.82\n",
       Packing::Plain,
       "",
       "PointSize = 0.01",
       {"            2: time (guessed), first row '20130101 22:00:00.295'",
        "times       YYYYMMDD[ HH:MM[:SS[.fff]]]",
        "first       2013-01-01 22:00:00.295 UTC (line 1: '20130101 22:00:00.295')"},
       "2013-01-01T22:00:00.295Z",
       86.80,
       "2013-01-01T22:00:02.000Z",
       86.80},
      {"a date YYYY/MM/DD and a time of day HHMM without the hour's zero",
       "Date,Time,Open,High,Low,Close\n"
       "2017/01/26,931,10.01,10.05,10.00,10.02\n"
       "2017/01/26,932,10.02,10.06,10.01,10.03\n"
       "2017/01/26,1000,10.03,10.08,10.02,10.07\n",
       Packing::Plain,
       "--spread 2",
       "PointSize = 0.01",
       {"            2: time of day, header 'Time', first row '931'",
        "times       YYYY/MM/DD and HHMM[SS] in two columns",
        "first       2017-01-26 09:31:00.000 UTC (line 2: '2017/01/26 931')",
        "last        2017-01-26 10:00:00.000 UTC"},
       "2017-01-26T09:31:00.000Z",
       10.03,
       "2017-01-26T10:00:00.000Z",
       10.07},
      {"a header with spaces, day first",
       "Gmt time,Open,High,Low,Close,Volume\n"
       "01.04.2025 00:00:00.000,1.08012,1.08020,1.08008,1.08015,12.51\n"
       "01.04.2025 00:01:00.000,1.08015,1.08031,1.08011,1.08027,8.2\n"
       "03.04.2025 00:02:00.000,1.08027,1.08040,1.08019,1.08033,5\n",
       Packing::Plain,
       "--spread 1",
       "PointSize = 0.00001",
       {"header      line 1",
        "columns     1: time, header 'Gmt time', first row '01.04.2025 00:00:00.000'",
        "            6: ignored, header 'Volume', first row '12.51'",
        "times       DD.MM.YYYY[ HH:MM[:SS[.fff]]]", "zone        UTC",
        // NOLINTNEXTLINE(bugprone-suspicious-missing-comma): one line in two literals
        "gaps        1 longer than a day: 2025-04-01 00:01:00.000 to 2025-04-03 00:02:00.000 "
        "(2d 00h 01m)"},
       "2025-04-01T00:00:00.000Z",
       1.08013,
       "2025-04-03T00:02:00.000Z",
       1.08033},
      {"ticks, ask before bid, volumes",
       kAskFirst,
       Packing::Plain,
       "",
       "PointSize = 0.00001",
       {"            2: ask, header 'Ask', first row '1.08014'",
        "            3: bid, header 'Bid', first row '1.08012'",
        "            4: ignored, header 'AskVolume', first row '1.5'",
        "spread      median 3.0 points of 0.00001", "order       oldest first"},
       "2025-04-01T00:00:00.123Z",
       1.08014,
       "2025-04-01T00:00:02.250Z",
       1.08015},
      {"Unix milliseconds, other names",
       kMilliseconds,
       Packing::Plain,
       "",
       "PointSize = 0.00001",
       {"columns     1: time, header 'timestamp', first row '1483228800000'",
        "            2: ask, header 'askPrice', first row '1.05236'",
        "times       Unix milliseconds (by their size)",
        "spread      median 30.0 points of 0.00001"},
       "2017-01-01T00:00:00.000Z",
       1.05236,
       "2017-01-01T00:01:01.500Z",
       1.05222},
      {"bid and ask candles, quoted header, newest row first",
       std::string(kAskBarsHeader) + kAskBars12 + kAskBars11 + kAskBars10,
       Packing::Plain,
       "--spread 2",
       "PointSize = 0.0001",
       {"            6: ask open, header 'Ask(Open)', first row '1.0852'",
        "prices      bars of bid prices and bars of ask prices",
        "first       2024-03-04 10:00:00.000 UTC (the file's last row)",
        "last        2024-03-04 12:00:00.000 UTC (line 2: '2024-03-04 12:00')",
        "order       newest first: replayed from the last row to the first, in time order"},
       "2024-03-04T10:00:00.000Z",
       1.0832,
       "2024-03-04T12:00:00.000Z",
       1.0855,
       0,
       "",
       kNewestFirstNote},
      {"bid and ask candles, oldest row first",
       std::string(kAskBarsHeader) + kAskBars10 + kAskBars11 + kAskBars12,
       Packing::Plain,
       "--spread 2",
       "PointSize = 0.0001",
       {"times       YYYY-MM-DD[ HH:MM[:SS[.fff]]]", "order       oldest first",
        "spread      median 2.0 points (ask close - bid close) of 0.0001"},
       "2024-03-04T10:00:00.000Z",
       1.0832,
       "2024-03-04T12:00:00.000Z",
       1.0855},
      {"daily bars, a date alone",
       "Date,Open,High,Low,Close,Volume,OpenInterest\n"
       "2006-01-02,10.53,10.91,10.42,10.86,1000,5\n"
       "2006-01-03,10.86,11.24,10.71,11.17,1200,5\n"
       "2006-01-06,11.17,11.38,10.93,11.02,900,6\n",
       Packing::Plain,
       "--spread 1",
       "PointSize = 0.01",
       {"columns     1: time, header 'Date', first row '2006-01-02'",
        "            7: ignored, header 'OpenInterest', first row '5'",
        "gaps        1 longer than a day: 2006-01-03 00:00:00.000 to 2006-01-06 00:00:00.000 "
        "(3d 00h 00m)",
        "point size  0.01 suggested: the prices are written with 2 decimals"},
       "2006-01-02T00:00:00.000Z",
       10.54,
       "2006-01-06T00:00:00.000Z",
       11.02},
      {"Date and Time columns",
       "Date,Time,Open,High,Low,Close,Volume\n"
       "2006-01-02,16:00:00,10.53,10.91,10.42,10.86,1000\n"
       "2006-01-02,16:01:00,10.86,11.24,10.71,11.17,1200\n",
       Packing::Plain,
       "--spread 1",
       "PointSize = 0.01",
       {"columns     1: time (the date, joined with column 2), header 'Date', first row "
        "'2006-01-02'",
        "            2: time of day, header 'Time', first row '16:00:00'"},
       "2006-01-02T16:00:00.000Z",
       10.54,
       "2006-01-02T16:01:00.000Z",
       11.17},
      {"month-first US time, left open",
       kMonthFirst,
       Packing::Plain,
       "--spread 2",
       "PointSize = 0.00001",
       {"refused     prices.csv:2:1: the date '02/03/2010' could be day/month or month/day, and "
        "the first rows do not tell (no number above 12 before the year); the tool does not "
        "guess: pass --time-format '%d/%m/%Y %H:%M:%S' (day first) or '%m/%d/%Y %H:%M:%S' "
        "(month first)"},
       "",
       0,
       "",
       0,
       1,
       "prices.csv:2:1: the date '02/03/2010' could be day/month or month/day, and the first "
       "rows do not tell (no number above 12 before the year); the tool does not guess: pass "
       "--time-format '%d/%m/%Y %H:%M:%S' (day first) or '%m/%d/%Y %H:%M:%S' (month first)"},
      {"month-first US time, by --time-format",
       kMonthFirst,
       Packing::Plain,
       "--spread 2 --time-format '%m/%d/%Y %H:%M:%S'",
       "PointSize = 0.00001",
       {"times       --time-format '%m/%d/%Y %H:%M:%S'"},
       "2010-02-03T16:53:50.000Z",
       1.36505,
       "2010-02-03T16:54:50.000Z",
       1.36526},
      {"month-first US time, settled by a later row",
       std::string(kMonthFirst) + "02/13/2010 09:00:00,1.36526,1.36540,1.36520,1.36531\n",
       Packing::Plain,
       "--spread 2",
       "PointSize = 0.00001",
       {"times       MM/DD/YYYY[ HH:MM[:SS[.fff]]] (month first: line 4 has 02/13/2010)"},
       "2010-02-03T16:53:50.000Z",
       1.36505,
       "2010-02-13T09:00:00.000Z",
       1.36531},
      {"trades: no header, Unix seconds, a price and a volume",
       kTrades,
       Packing::Plain,
       "--columns time,price,volume --spread 2",
       "PointSize = 0.01",
       {"prices      trades: one price a row, replayed as the bid; the ask is the bid plus "
        "--spread",
        "times       ISO 8601 or Unix seconds",
        "spread      none: a trade has one price (the replay takes --spread)",
        "point size  0.01 suggested: the prices are written with 2 decimals"},
       "2023-01-01T00:03:56.000Z",
       90.56,
       "2023-01-01T00:06:03.000Z",
       90.58},
      {"trades without --spread",
       kTrades,
       Packing::Plain,
       "--columns time,price,volume",
       "PointSize = 0.01",
       {"rows        5"},
       "",
       0,
       "",
       0,
       2,
       "prices.csv is a trades file (one price a row): give the spread in points with --spread "
       "POINTS"},
      {"no header and no --columns: bars, as their highs and lows say",
       kSemicolonBars,
       Packing::Plain,
       "--spread 2",
       "PointSize = 0.00001",
       {// NOLINTNEXTLINE(bugprone-suspicious-missing-comma): one line in two literals
        "header      none: line 1 holds prices; the columns are guessed from the values of the "
        "first rows, as --columns time,open,high,low,close,volume names them (pass --columns to "
        "name them otherwise)",
        "columns     1: time (guessed), first row '20190101 170200'",
        "            4: low (guessed), first row '1.145950'",
        "            6: ignored, first row '0'",
        "prices      bars of bid prices, no spread column (the replay takes --spread)"},
       "2019-01-01T17:02:00.000Z",
       1.14600,
       "2019-01-01T17:04:00.000Z",
       1.14607},
      {"no header and no --columns: ticks, the ask never below the bid",
       "1709769600,1.08493,1.08509\n1709769601,1.08495,1.08510\n1709769602,1.08497,1.08497\n",
       Packing::Plain,
       "",
       "PointSize = 0.00001",
       {"            2: bid (guessed), first row '1.08493'",
        "            3: ask (guessed), first row '1.08509'", "prices      ticks: bid and ask"},
       "2024-03-07T00:00:00.000Z",
       1.08509,
       "2024-03-07T00:00:02.000Z",
       1.08497},
      {"no header and no --columns: values that do not say what they are",
       kTrades,
       Packing::Plain,
       "--spread 2",
       "PointSize = 0.01",
       {"refused     prices.csv:1:1: line 1 holds prices, not a header ('1672531436,90.540000,"
        "1.10448420'): name the columns by position with --columns, such as --columns "
        "time,price,volume (the names: time, date, bid, ask, price, open, high, low, close, "
        "spread, ask_open, ask_high, ask_low, ask_close, volume; - skips a column)",
        "header      none: line 1 holds prices",
        "columns     1: not named, first row '1672531436'"},
       "",
       0,
       "",
       0,
       1,
       std::string("prices.csv:1:1: line 1 holds prices, not a header ('1672531436,90.540000,"
                   "1.10448420'): name the columns by position with --columns, such as --columns "
                   "time,price,volume ") +
           kColumnNames},
      {"a name --columns does not know",
       kSemicolonBars,
       Packing::Plain,
       "--columns time,open,high,low,close,vwap --spread 2",
       "PointSize = 0.00001",
       {},
       "",
       0,
       "",
       0,
       2,
       std::string("--columns: 'vwap' is not a column the tool knows; the names are time, "
                   "date, bid, ask, price, open, high, low, close, spread, ask_open, ask_high, "
                   "ask_low, ask_close, volume; - skips a column")},
      {"local time of a zone, the hour that repeats read as its first pass",
       "time,bid,ask\n"
       "2024-11-03 00:59:00,1.10003,1.10021\n"
       "2024-11-03 01:30:00,1.10012,1.10034\n"
       "2024-11-03 02:00:00,1.10047,1.10065\n",
       Packing::Plain,
       "--timezone America/New_York",
       "PointSize = 0.00001",
       {"times       YYYY-MM-DD[ HH:MM[:SS[.fff]]]",
        "zone        America/New_York (--timezone), converted to UTC",
        "last        2024-11-03 07:00:00.000 UTC"},
       "2024-11-03T04:59:00.000Z",
       1.10021,
       "2024-11-03T07:00:00.000Z",
       1.10047},
      {"local time of a zone that the clocks skipped",
       "time,bid,ask\n"
       "2024-03-10 01:59:00,1.10000,1.10020\n"
       "2024-03-10 02:30:00,1.10010,1.10030\n",
       Packing::Plain,
       "--timezone America/New_York",
       "PointSize = 0.00001",
       {"refused     prices.csv:3:1: the local time '2024-03-10 02:30:00' does not exist in "
        "America/New_York: the clocks of America/New_York went from 2024-03-10 02:00 straight "
        "to 2024-03-10 03:00; give the offset the file's clock keeps with --utc-offset, or "
        "leave such rows out with --skip-bad-rows"},
       "",
       0,
       "",
       0,
       1,
       "prices.csv:3:1: the local time '2024-03-10 02:30:00' does not exist in "
       "America/New_York: the clocks of America/New_York went from 2024-03-10 02:00 straight "
       "to 2024-03-10 03:00; give the offset the file's clock keeps with --utc-offset, or leave "
       "such rows out with --skip-bad-rows"},
      {"a zone the tz database does not have",
       kAskFirst,
       Packing::Plain,
       "--timezone Europe/Atlantis",
       "PointSize = 0.00001",
       {},
       "",
       0,
       "",
       0,
       2,
       "--timezone 'Europe/Atlantis': no such zone in the system's tz database "
       "(/usr/share/zoneinfo, Debian's tzdata); names look like Europe/Berlin or "
       "America/New_York, or give --utc-offset"},
      {"angle-bracket header, ';', date YYYYMMDD and time HHMM in two columns, a zone",
       "<TICKER>;<PER>;<DATE>;<TIME>;<OPEN>;<HIGH>;<LOW>;<CLOSE>;<VOL>\n"
       "SBER;60;20220103;1000;293.12;295.01;292.53;294.97;1200\n"
       "SBER;60;20220103;1100;294.97;296.04;294.02;295.58;1300\n",
       Packing::Plain,
       "--timezone Europe/Moscow --spread 2",
       "PointSize = 0.01",
       {"columns     1: ignored, header '<TICKER>', first row 'SBER'",
        // NOLINTNEXTLINE(bugprone-suspicious-missing-comma): one line in two literals
        "            3: time (the date, joined with column 4), header '<DATE>', first row "
        "'20220103'",
        "            4: time of day, header '<TIME>', first row '1000'",
        "            8: close, header '<CLOSE>', first row '294.97'",
        "times       YYYYMMDD and HHMM[SS] in two columns",
        "zone        Europe/Moscow (--timezone), converted to UTC",
        "first       2022-01-03 07:00:00.000 UTC (line 2: '20220103 1000')"},
       "2022-01-03T07:00:00.000Z",
       293.14,
       "2022-01-03T08:00:00.000Z",
       295.58},
      {"a date column and a time column of digits alone, HHMMSS",
       "date,time,open,high,low,close\n"
       "20220806,010000,1.0247,1.0262,1.0240,1.0258\n"
       "20220806,020000,1.0258,1.0271,1.0250,1.0266\n",
       Packing::Plain,
       "--spread 2",
       "PointSize = 0.0001",
       {"times       YYYYMMDD and HHMM[SS] in two columns",
        "first       2022-08-06 01:00:00.000 UTC (line 2: '20220806 010000')"},
       "2022-08-06T01:00:00.000Z",
       1.0249,
       "2022-08-06T02:00:00.000Z",
       1.0266},
      {"a date column of YYYYMMDD alone: a date, never Unix seconds",
       "date,open,high,low,close,volume\n"
       "20220805,1.0241,1.0253,1.0233,1.0247,100\n"
       "20220808,1.0247,1.0262,1.0240,1.0258,110\n",
       Packing::Plain,
       "--spread 2",
       "PointSize = 0.0001",
       {"times       YYYYMMDD[ HHMM[SS[fff]]]",
        "first       2022-08-05 00:00:00.000 UTC (line 2: '20220805')"},
       "2022-08-05T00:00:00.000Z",
       1.0243,
       "2022-08-08T00:00:00.000Z",
       1.0258},
      {"a terminal's tab-separated bar export with a spread column in points",
       "<DATE>\t<TIME>\t<OPEN>\t<HIGH>\t<LOW>\t<CLOSE>\t<TICKVOL>\t<VOL>\t<SPREAD>\n"
       "2021.01.04\t01:00:00\t1.22395\t1.22450\t1.22381\t1.22427\t512\t0\t12\n"
       "2021.01.04\t02:00:00\t1.22427\t1.22486\t1.22403\t1.22472\t498\t0\t10\n",
       Packing::Plain,
       "",
       "PointSize = 0.00001",
       {"separator   tab", "            9: spread, header '<SPREAD>', first row '12'",
        "prices      bars of bid prices, with their spread in points",
        "times       YYYY.MM.DD and HH:MM[:SS[.fff]] in two columns",
        "spread      median 10.0 points"},
       "2021-01-04T01:00:00.000Z",
       1.22407,
       "2021-01-04T02:00:00.000Z",
       1.22472},
      {"a title line above the header",
       "https://example.org data, all times UTC\n"
       "unix,date,symbol,open,high,low,close,Volume BTC,Volume USD\n"
       "1704070800,2024-01-01 01:00:00,BTC/USD,42283.58,42554.57,42200.10,42475.23,12.5,"
       "530000.1\n"
       "1704074400,2024-01-01 02:00:00,BTC/USD,42475.23,42600.00,42400.00,42550.00,10.1,"
       "430000.5\n",
       Packing::Plain,
       "--spread 5",
       "PointSize = 0.01",
       {"skipped     line 1: not a header ('https://example.org data, all times UTC')",
        "header      line 2", "columns     1: ignored, header 'unix', first row '1704070800'",
        "            2: time, header 'date', first row '2024-01-01 01:00:00'",
        "first       2024-01-01 01:00:00.000 UTC (line 3: '2024-01-01 01:00:00')"},
       "2024-01-01T01:00:00.000Z",
       42283.63,
       "2024-01-01T02:00:00.000Z",
       42550.00},
      {"a title line the values cannot tell from a header: --skip-rows",
       "Source,example.org,daily\n"
       "time,bid,ask\n"
       "2024-03-01T09:00:00Z,1.10002,1.10015\n"
       "2024-03-01T09:00:01Z,1.10004,1.10017\n",
       Packing::Plain,
       "--skip-rows 1",
       "PointSize = 0.00001",
       {"skipped     line 1: --skip-rows", "header      line 2",
        "first       2024-03-01 09:00:00.000 UTC (line 3: '2024-03-01T09:00:00Z')"},
       "2024-03-01T09:00:00.000Z",
       1.10015,
       "2024-03-01T09:00:01.000Z",
       1.10004},
      {"several header lines, float noise in the prices",
       kSeveralHeaderLines,
       Packing::Plain,
       "--spread 2",
       "PointSize = 0.01",
       {"skipped     line 2: a header line below the header ('Ticker,XYZ,XYZ,XYZ,XYZ,XYZ')",
        // NOLINTNEXTLINE(bugprone-suspicious-missing-comma): one line in two literals
        "            line 3: a header line below the header, naming column 1 the time "
        "('Datetime,,,,,')",
        "header      line 1",
        "columns     1: time, header 'Price', first row '2024-01-02 14:30:00+00:00'",
        "            2: close, header 'Close', first row '185.6399993896484'",
        "zone        the offset written in each time (+HH:MM or Z), converted to UTC",
        "first       2024-01-02 14:30:00.000 UTC (line 4: '2024-01-02 14:30:00+00:00')",
        "point size  0.01 suggested: the prices of the first rows move in steps of 0.01 or more "
        "(they are written with 13 decimals, more than a point has)"},
       "2024-01-02T14:30:00.000Z",
       185.6200061035156,
       "2024-01-02T15:30:00.000Z",
       185.6699981689453},
      {"ISO 8601 times with their offsets",
       "time,bid,ask\n"
       "2024-09-03T09:30:00-04:00,1.10002,1.10015\n"
       "2024-09-03 13:30:00.500+00:00,1.10004,1.10017\n"
       "2024-09-03T15:31:00+02:00,1.10008,1.10021\n",
       Packing::Plain,
       "",
       "PointSize = 0.00001",
       {"times       ISO 8601 or Unix seconds",
        "zone        the offset written in each time (+HH:MM or Z), converted to UTC",
        "first       2024-09-03 13:30:00.000 UTC (line 2: '2024-09-03T09:30:00-04:00')",
        "last        2024-09-03 13:31:00.000 UTC", "spread      median 13.0 points of 0.00001"},
       "2024-09-03T13:30:00.000Z",
       1.10015,
       "2024-09-03T13:31:00.000Z",
       1.10008},
      {"klines: the open time in milliseconds, a close time, many more columns",
       std::string("open_time,open,high,low,close,volume,close_time,quote_volume,count,"
                   "taker_buy_volume,taker_buy_quote_volume,ignore\n") +
           kKlines,
       Packing::Plain,
       "--spread 1",
       "PointSize = 0.01",
       {"columns     1: time, header 'open_time', first row '1704067200000'",
        "            7: ignored, header 'close_time', first row '1704070799999'",
        "times       Unix milliseconds (by their size)"},
       "2024-01-01T00:00:00.000Z",
       42283.59,
       "2024-01-01T01:00:00.000Z",
       42613.56},
      {"klines without a header",
       kKlines,
       Packing::Plain,
       "--spread 1",
       "PointSize = 0.01",
       {"header      none: line 1 holds prices; the columns are guessed from the values of the "
        "first rows, as --columns time,open,high,low,close,volume,-,-,-,-,-,- names them (pass "
        "--columns to name them otherwise)",
        "            5: close (guessed), first row '42475.23'",
        "            7: ignored, first row '1704070799999'"},
       "2024-01-01T00:00:00.000Z",
       42283.59,
       "2024-01-01T01:00:00.000Z",
       42613.56},
      {"quoted thousands, month first, a byte order mark, newest first, no final newline",
       kDailyHistory,
       Packing::Plain,
       "--spread 2",
       "PointSize = 0.01",
       {"separator   ',' (fields in double quotes may hold it)",
        "            2: close, header 'Price', first row '2,659.60'",
        "numbers     commas between thousands (1,234.56)",
        "times       MM/DD/YYYY[ HH:MM[:SS[.fff]]] (month first: line 3 has 12/31/2024)",
        "first       2024-12-30 00:00:00.000 UTC (the file's last row)",
        "last        2025-01-02 00:00:00.000 UTC (line 2: '01/02/2025')",
        "order       newest first: replayed from the last row to the first, in time order"},
       "2024-12-30T00:00:00.000Z",
       2625.02,
       "2025-01-02T00:00:00.000Z",
       2659.60,
       0,
       "",
       kNewestFirstNote},
      {"decimal commas, abbreviated names the tool does not know",
       std::string("Ativo;Dia;Hor;Abr;M\xC3\xA1x;M\xC3\xADn;Fech;Vol;Qtd\n") +
           AfterHeader(kDecimalCommas),
       Packing::Plain,
       "--spread 5",
       "PointSize = 0.01",
       {"refused     prices.csv:1:1: unknown column layout (Ativo, Dia, Hor, Abr, M\xC3\xA1x, "
        "M\xC3\xADn, Fech, Vol, Qtd): a tick file names the columns time, bid and ask; a bar "
        "file time, open, high, low and close (and optionally spread); any case, in any order; "
        "the time column may also be called timestamp or date; or name the columns by position "
        "with --columns, such as --columns -,date,time,open,high,low,close,volume,-"},
       "",
       0,
       "",
       0,
       1,
       "prices.csv:1:1: unknown column layout (Ativo, Dia, Hor, Abr, M\xC3\xA1x, M\xC3\xADn, "
       "Fech, Vol, Qtd): a tick file names the columns time, bid and ask; a bar file time, open, "
       "high, low and close (and optionally spread); any case, in any order; the time column may "
       "also be called timestamp or date; or name the columns by position with --columns, such "
       "as --columns -,date,time,open,high,low,close,volume,-"},
      {"a platform's export in Portuguese: decimal commas, day first, newest first",
       kDecimalCommas,
       Packing::Plain,
       "--spread 5",
       "PointSize = 0.01",
       {"            2: time (the date, joined with column 3), header 'Data', first row "
        "'31/01/2024'",
        "            5: high, header 'M\xC3\xA1ximo', first row '5.140,25'",
        "            9: ignored, header 'Quantidade', first row '120'",
        "first       2024-01-31 17:52:00.000 UTC (the file's last row)"},
       "2024-01-31T17:52:00.000Z",
       5129.30,
       "2024-01-31T17:54:00.000Z",
       5135.75,
       0,
       "",
       kNewestFirstNote},
      {"Chinese names, the date and the time of day in two columns",
       "\xE6\x97\xA5\xE6\x9C\x9F,\xE6\x97\xB6\xE9\x97\xB4,\xE5\xBC\x80\xE7\x9B\x98,"
       "\xE6\x9C\x80\xE9\xAB\x98,\xE6\x9C\x80\xE4\xBD\x8E,\xE6\x94\xB6\xE7\x9B\x98,"
       "\xE6\x88\x90\xE4\xBA\xA4\xE9\x87\x8F\n"
       "2024-01-02,09:31,10.01,10.05,10.00,10.02,100\n"
       "2024-01-02,09:32,10.02,10.06,10.01,10.03,120\n",
       Packing::Plain,
       "--utc-offset +08:00 --spread 2",
       "PointSize = 0.01",
       {"            3: open, header '\xE5\xBC\x80\xE7\x9B\x98', first row '10.01'",
        "            7: ignored, header '\xE6\x88\x90\xE4\xBA\xA4\xE9\x87\x8F', first row '100'",
        "times       YYYY-MM-DD and HH:MM[:SS[.fff]] in two columns"},
       "2024-01-02T01:31:00.000Z",
       10.03,
       "2024-01-02T01:32:00.000Z",
       10.03},
      {"Russian names in capitals",
       "\xD0\x94\xD0\x90\xD0\xA2\xD0\x90;\xD0\x92\xD0\xA0\xD0\x95\xD0\x9C\xD0\xAF;"
       "\xD0\x9E\xD0\xA2\xD0\x9A\xD0\xA0\xD0\xAB\xD0\xA2\xD0\x98\xD0\x95;"
       "\xD0\x9C\xD0\x90\xD0\x9A\xD0\xA1\xD0\x98\xD0\x9C\xD0\xA3\xD0\x9C;"
       "\xD0\x9C\xD0\x98\xD0\x9D\xD0\x98\xD0\x9C\xD0\xA3\xD0\x9C;"
       "\xD0\x97\xD0\x90\xD0\x9A\xD0\xA0\xD0\xAB\xD0\xA2\xD0\x98\xD0\x95\n"
       "20240102;100000;293.12;294.00;292.50;293.50\n"
       "20240102;110000;293.50;294.10;293.00;294.05\n",
       Packing::Plain,
       "--timezone Europe/Moscow --spread 2",
       "PointSize = 0.01",
       {"times       YYYYMMDD and HHMM[SS] in two columns",
        "first       2024-01-02 07:00:00.000 UTC (line 2: '20240102 100000')"},
       "2024-01-02T07:00:00.000Z",
       293.14,
       "2024-01-02T08:00:00.000Z",
       294.05},
      {"decimal commas with points between thousands, ';', day first, newest first",
       kDecimalCommas,
       Packing::Plain,
       "--columns -,date,time,open,high,low,close,volume,- --spread 5",
       "PointSize = 0.01",
       {"            4: open, named 'open', first row '5.132,50'",
        // NOLINTNEXTLINE(bugprone-suspicious-missing-comma): one line in two literals
        "numbers     decimal commas, points between thousands (1.234,56, as the first rows "
        "write them)",
        "times       DD/MM/YYYY and HH:MM[:SS[.fff]] in two columns (day first: line 2 has "
        "31/01/2024)",
        "first       2024-01-31 17:52:00.000 UTC (the file's last row)",
        "point size  0.01 suggested: the prices are written with 2 decimals"},
       "2024-01-31T17:52:00.000Z",
       5129.30,
       "2024-01-31T17:54:00.000Z",
       5135.75,
       0,
       "",
       kNewestFirstNote},
      {"decimal commas the first rows do not show: --decimal-comma",
       "time\tbid\task\n"
       "2024-03-01 09:00:00\t5132\t5132,5\n"
       "2024-03-01 09:00:01\t5132,5\t5133\n",
       Packing::Plain,
       "--decimal-comma",
       "PointSize = 0.1",
       {"numbers     decimal commas, points between thousands (1.234,56; --decimal-comma)",
        "spread      median 5.0 points of 0.1"},
       "2024-03-01T09:00:00.000Z",
       5132.5,
       "2024-03-01T09:00:01.000Z",
       5132.5},
      {"month names, a two-digit year",
       "Date,Open,High,Low,Close\n31-Dec-10,10.01,10.05,10.00,10.02\n"
       "03-Jan-11,10.02,10.06,10.01,10.03\n",
       Packing::Plain,
       "--spread 1",
       "PointSize = 0.01",
       {"times       DD-Mon-YY[ HH:MM[:SS[.fff]]]",
        "first       2010-12-31 00:00:00.000 UTC (line 2: '31-Dec-10')"},
       "2010-12-31T00:00:00.000Z",
       10.02,
       "2011-01-03T00:00:00.000Z",
       10.03},
      {"month names in capitals, a time of day",
       "Date,Open,High,Low,Close\n07-JAN-2019 10:00,10.01,10.05,10.00,10.02\n"
       "07-Jan-2019 10:01,10.02,10.06,10.01,10.03\n",
       Packing::Plain,
       "--spread 1",
       "PointSize = 0.01",
       {"times       DD-Mon-YYYY[ HH:MM[:SS[.fff]]]", "last        2019-01-07 10:01:00.000 UTC"},
       "2019-01-07T10:00:00.000Z",
       10.02,
       "2019-01-07T10:01:00.000Z",
       10.03},
      {"two-digit years, month first settled by a later row",
       "Date,Open,High,Low,Close\n11/09/17,10.01,10.05,10.00,10.02\n"
       "11/10/17,10.02,10.06,10.01,10.03\n11/13/17,10.03,10.07,10.02,10.04\n",
       Packing::Plain,
       "--spread 1",
       "PointSize = 0.01",
       {"times       MM/DD/YY[ HH:MM[:SS[.fff]]] (month first: line 4 has 11/13/17)",
        "first       2017-11-09 00:00:00.000 UTC (line 2: '11/09/17')"},
       "2017-11-09T00:00:00.000Z",
       10.02,
       "2017-11-13T00:00:00.000Z",
       10.04},
      {"a data library's index: the time under an empty name",
       ",Open,High,Low,Close\n2024-01-02 09:30:00,10.01,10.05,10.00,10.02\n"
       "2024-01-02 09:31:00,10.02,10.06,10.01,10.03\n",
       Packing::Plain,
       "--spread 1",
       "PointSize = 0.01",
       {"columns     1: time, header '', first row '2024-01-02 09:30:00'",
        "            2: open, header 'Open', first row '10.01'"},
       "2024-01-02T09:30:00.000Z",
       10.02,
       "2024-01-02T09:31:00.000Z",
       10.03},
      {"a header one name short: the time unnamed",
       "Open,High,Low,Close\n2024-01-02 09:30:00,10.01,10.05,10.00,10.02\n"
       "2024-01-02 09:31:00,10.02,10.06,10.01,10.03\n",
       Packing::Plain,
       "--spread 1",
       "PointSize = 0.01",
       {"columns     1: time, header '', first row '2024-01-02 09:30:00'",
        "            5: close, header 'Close', first row '10.02'"},
       "2024-01-02T09:30:00.000Z",
       10.02,
       "2024-01-02T09:31:00.000Z",
       10.03},
      {"a futures exchange's daily file: Settle the close where Last is mostly empty",
       "Date,Open,High,Low,Last,Change,Settle,Volume\n"
       "2024-01-02,4750.00,4760.00,4740.00,,1.5,4750.25,0\n"
       "2024-01-03,4751.00,4760.00,4740.50,4755.00,2,4754.75,100\n"
       "2024-01-04,4752.00,4758.00,4745.00,,-1,4752.50,0\n",
       Packing::Plain,
       "--spread 1",
       "PointSize = 0.01",
       {"            5: ignored, header 'Last', first row ''",
        "            7: close, header 'Settle', first row '4750.25'"},
       "2024-01-02T00:00:00.000Z",
       4750.01,
       "2024-01-04T00:00:00.000Z",
       4752.50},
      {"Adj Close beside Close is ignored",
       "Date,Open,High,Low,Close,Adj Close,Volume\n2024-01-02,10.01,10.05,10.00,10.02,9.5,100\n"
       "2024-01-03,10.02,10.06,10.01,10.03,9.6,100\n",
       Packing::Plain,
       "--spread 1",
       "PointSize = 0.01",
       {"            5: close, header 'Close', first row '10.02'",
        "            6: ignored, header 'Adj Close', first row '9.5'"},
       "2024-01-02T00:00:00.000Z",
       10.02,
       "2024-01-03T00:00:00.000Z",
       10.03},
      {"Adj Close alone is the close",
       "Date,Open,High,Low,Adj Close,Volume\n2024-01-02,10.01,10.05,10.00,10.02,100\n"
       "2024-01-03,10.02,10.06,10.01,10.03,100\n",
       Packing::Plain,
       "--spread 1",
       "PointSize = 0.01",
       {"            5: close, header 'Adj Close', first row '10.02'"},
       "2024-01-02T00:00:00.000Z",
       10.02,
       "2024-01-03T00:00:00.000Z",
       10.03},
      {"a title that starts with digits, a report block of other widths",
       "600519 Kweichow Moutai\nExported,2024-03-08,by,desk 4\nRows,2\n\n"
       "time,bid,ask\n2024-03-07T00:00:00Z,10.01,10.02\n2024-03-07T00:00:01Z,10.02,10.03\n",
       Packing::Plain,
       "",
       "PointSize = 0.01",
       {"skipped     line 1: not a header ('600519 Kweichow Moutai')",
        "            line 2: not a header ('Exported,2024-03-08,by,desk 4')",
        "            line 3: not a header ('Rows,2')", "header      line 5"},
       "2024-03-07T00:00:00.000Z",
       10.02,
       "2024-03-07T00:00:01.000Z",
       10.02},
      {"decimal commas, a whole number written without its ,00",
       "time;bid;ask\n2024-03-01 09:00:00;1.234,50;1.235\n2024-03-01 09:00:01;1.235;1.235,50\n",
       Packing::Plain,
       "",
       "PointSize = 0.01",
       {"            3: ask, header 'ask', first row '1.235'",
        // NOLINTNEXTLINE(bugprone-suspicious-missing-comma): one line in two literals
        "numbers     decimal commas, points between thousands (1.234,56, as the first rows "
        "write them)",
        "spread      median 50.0 points of 0.01"},
       "2024-03-01T09:00:00.000Z",
       1235,
       "2024-03-01T09:00:01.000Z",
       1235},
      {"the same name for several unused columns",
       "time,open,high,low,close,Plot,Plot,Plot,Volume\n"
       "2024-01-02 09:30,10.01,10.52,9.93,10.24,0,0,0,100\n"
       "2024-01-02 09:31,10.24,10.61,10.12,10.43,0,0,0,120\n",
       Packing::Plain,
       "--spread 1",
       "PointSize = 0.01",
       {"            6: ignored, header 'Plot', first row '0'",
        "            7: ignored, header 'Plot', first row '0'"},
       "2024-01-02T09:30:00.000Z",
       10.02,
       "2024-01-02T09:31:00.000Z",
       10.43},
      {"another order of the columns, a begin and an end",
       "open,close,high,low,value,volume,begin,end\n"
       "280.12,281.03,281.54,279.91,1000000,3500,2024-01-03 10:00:00,2024-01-03 10:59:59\n"
       "281.03,280.56,281.27,280.04,900000,3200,2024-01-03 11:00:00,2024-01-03 11:59:59\n",
       Packing::Plain,
       "--utc-offset +03:00 --spread 2",
       "PointSize = 0.01",
       {"columns     1: open, header 'open', first row '280.12'",
        "            7: time, header 'begin', first row '2024-01-03 10:00:00'",
        "            8: ignored, header 'end', first row '2024-01-03 10:59:59'"},
       "2024-01-03T07:00:00.000Z",
       280.14,
       "2024-01-03T08:00:00.000Z",
       280.56},
      {"level-2 snapshots: a last price and five bid and ask levels",
       "code,date,time,last,volume,bid1,bid2,bid3,bid4,bid5,ask1,ask2,ask3,ask4,ask5,bidvol1,"
       "askvol1\n"
       "600000,2024-01-02,09:30:03,10.01,100,10.00,9.99,9.98,9.97,9.96,10.02,10.03,10.04,10.05,"
       "10.06,500,600\n"
       "600000,2024-01-02,09:30:06,10.02,120,10.01,10.00,9.99,9.98,9.97,10.03,10.04,10.05,10.06,"
       "10.07,400,300\n",
       Packing::Plain,
       "--utc-offset +08:00",
       "PointSize = 0.01",
       {"            4: ignored, header 'last', first row '10.01'",
        "            6: bid, header 'bid1', first row '10.00'",
        "            11: ask, header 'ask1', first row '10.02'", "prices      ticks: bid and ask",
        "spread      median 2.0 points of 0.01"},
       "2024-01-02T01:30:03.000Z",
       10.02,
       "2024-01-02T01:30:06.000Z",
       10.01},
      {"a header in GBK whose names are known ones",
       kLegacyHeader,
       Packing::Plain,
       "--utc-offset +08:00",
       "PointSize = 0.01",
       {"            2: time (the date, joined with column 3), header '\xE6\x97\xA5\xE6\x9C\x9F', "
        "first row '2024-01-02'",
        "            4: bid, header '\xE4\xB9\xB0\xE5\x85\xA5', first row '10.00'",
        "prices      ticks: bid and ask"},
       "2024-01-02T01:30:03.000Z",
       10.02,
       "2024-01-02T01:30:06.000Z",
       10.01},
      {"a header in Windows-1251",
       "\xC4\xE0\xF2\xE0;\xC2\xF0\xE5\xEC\xFF;\xCE\xF2\xEA\xF0\xFB\xF2\xE8\xE5;"
       "\xCC\xE0\xEA\xF1\xE8\xEC\xF3\xEC;\xCC\xE8\xED\xE8\xEC\xF3\xEC;"
       "\xC7\xE0\xEA\xF0\xFB\xF2\xE8\xE5\n"
       "20240102;100000;293.12;294.00;292.50;293.50\n"
       "20240102;110000;293.50;294.10;293.00;294.05\n",
       Packing::Plain,
       "--spread 2",
       "PointSize = 0.01",
       {"            4: high, header '\xD0\x9C\xD0\xB0\xD0\xBA\xD1\x81\xD0\xB8\xD0\xBC\xD1\x83"
        "\xD0\xBC', first row '294.00'"},
       "2024-01-02T10:00:00.000Z",
       293.14,
       "2024-01-02T11:00:00.000Z",
       294.05},
      {"a header in GBK of names the tool does not know: refused with the names decoded",
       std::string("\xB9\xC9\xC6\xB1,\xCA\xFD\xBE\xDD,\xCA\xFD\xBE\xDE,\xCA\xFD\xBE\xDF,"
                   "\xCA\xFD\xBE\xE0\n") +
           AfterHeader(kLegacyHeader),
       Packing::Plain,
       "",
       "PointSize = 0.01",
       {std::string("refused     prices.csv:1:1: unknown column layout (") + kUnknownGbk +
            "; the header read as GBK, not UTF-8): " + kUnknownLayout +
            "; or name the columns by position with --columns, such as --columns "
            "-,date,time,bid,ask",
        "header      line 1 (GBK, not UTF-8: the names read in it)"},
       "",
       0,
       "",
       0,
       1,
       std::string("prices.csv:1:1: unknown column layout (") + kUnknownGbk +
           "; the header read as GBK, not UTF-8): " + kUnknownLayout +
           "; or name the columns by position with --columns, such as --columns "
           "-,date,time,bid,ask"},
      {"a header in GBK with a name the tool does not know, shown decoded",
       "\xB4\xFA\xC2\xEB,\xC3\xFB\xB3\xC6,\xC8\xD5\xC6\xDA,\xCA\xB1\xBC\xE4,\xC2\xF2\xC8\xEB,"
       "\xC2\xF4\xB3\xF6\n"
       "600000,XYZ,2024-01-02,09:30:03,10.00,10.02\n600000,XYZ,2024-01-02,09:30:06,10.01,10.03\n",
       Packing::Plain,
       "--utc-offset +08:00",
       "PointSize = 0.01",
       {"header      line 1 (GBK, not UTF-8: the names read in it)",
        "            2: ignored, header '\xE5\x90\x8D\xE7\xA7\xB0', first row 'XYZ'",
        "            5: bid, header '\xE4\xB9\xB0\xE5\x85\xA5', first row '10.00'"},
       "2024-01-02T01:30:03.000Z",
       10.02,
       "2024-01-02T01:30:06.000Z",
       10.01},
      {"a header in Latin-1 of names the tool does not know: refused with the names decoded",
       "C\xF3"
       "digo;Pre\xE7o;Cota\xE7\xE3o\nXYZ;20240102 100000;293.12\n"
       "XYZ;20240102 110000;293.50\n",
       Packing::Plain,
       "",
       "PointSize = 0.01",
       {std::string("refused     prices.csv:1:1: unknown column layout (C\xC3\xB3"
                    "digo, Pre\xC3\xA7o, Cota\xC3\xA7\xC3\xA3o; the header read as Latin-1, "
                    "not UTF-8): ") +
            kUnknownLayout +
            "; or name the columns by position with --columns, such as --columns -,time,price",
        "header      line 1 (Latin-1, not UTF-8: the names read in it)"},
       "",
       0,
       "",
       0,
       1,
       std::string("prices.csv:1:1: unknown column layout (C\xC3\xB3"
                   "digo, Pre\xC3\xA7o, Cota\xC3\xA7\xC3\xA3o; the header read as Latin-1, "
                   "not UTF-8): ") +
           kUnknownLayout +
           "; or name the columns by position with --columns, such as --columns -,time,price"},
      {"a header whose bytes read as GBK and as Windows-1251 alike: not decoded",
       "\xC8\xF2\xEE\xE3;\xD1\xF7\xE5\xF2\n20240102 100000;293.12\n20240102 110000;293.50\n",
       Packing::Plain,
       "",
       "PointSize = 0.01",
       {std::string("refused     prices.csv:1:1: the header is not UTF-8 text (a legacy code page, "
                    "such as GBK or Windows-1251?), so its names cannot be read: save the file as "
                    "UTF-8, or name the columns by position with --columns, such as --columns "
                    "time,price ") +
            kColumnNames,
        "header      line 1"},
       "",
       0,
       "",
       0,
       1,
       std::string("prices.csv:1:1: the header is not UTF-8 text (a legacy code page, such as "
                   "GBK or Windows-1251?), so its names cannot be read: save the file as UTF-8, "
                   "or name the columns by position with --columns, such as --columns "
                   "time,price ") +
           kColumnNames},
      {"a header of bytes no code page reads",
       std::string("\x80\x81,\x82\x83,\x84\x85,\x86\x87,\x88\x89\n") + AfterHeader(kLegacyHeader),
       Packing::Plain,
       "",
       "PointSize = 0.01",
       {"refused     prices.csv:1:1: the header is not UTF-8 text (a legacy code page, such as "
        "GBK or Windows-1251?), so its names cannot be read: save the file as UTF-8, or name "
        "the columns by position with --columns, such as --columns -,date,time,bid,ask (the "
        "names: time, date, bid, ask, price, open, high, low, close, spread, ask_open, "
        "ask_high, ask_low, ask_close, volume; - skips a column)"},
       "",
       0,
       "",
       0,
       1,
       std::string("prices.csv:1:1: the header is not UTF-8 text (a legacy code page, such as "
                   "GBK or Windows-1251?), so its names cannot be read: save the file as UTF-8, "
                   "or name the columns by position with --columns, such as --columns "
                   "-,date,time,bid,ask ") +
           kColumnNames},
      {"a header that is not UTF-8, the columns named",
       kLegacyHeader,
       Packing::Plain,
       "--columns -,date,time,bid,ask --utc-offset +08:00",
       "PointSize = 0.01",
       {"header      line 1, skipped: the columns are named by --columns"},
       "2024-01-02T01:30:03.000Z",
       10.02,
       "2024-01-02T01:30:06.000Z",
       10.01},
      {"a footer below the rows: two text lines, then blank lines",
       kFooterTicks,
       Packing::Plain,
       "",
       "PointSize = 0.00001",
       {"rows        2", "footer      line 4: not a row, skipped ('Source: Example Exchange')",
        "            line 5: not a row, skipped ('Data provided by Example, Inc.')"},
       "2024-03-07T00:00:00.000Z",
       1.10020,
       "2024-03-07T00:00:01.000Z",
       1.10030},
      {"a footer, CR LF line ends, gzip",
       Crlf(kFooterTicks),
       Packing::Gzip,
       "",
       "PointSize = 0.00001",
       {"file        prices.csv (gzip)", "rows        2",
        "footer      line 4: not a row, skipped ('Source: Example Exchange')",
        "            line 5: not a row, skipped ('Data provided by Example, Inc.')"},
       "2024-03-07T00:00:00.000Z",
       1.10020,
       "2024-03-07T00:00:01.000Z",
       1.10030},
      {"Chinese names, a total line and a source below the bars, zstd",
       "\xE6\x97\xA5\xE6\x9C\x9F,\xE5\xBC\x80\xE7\x9B\x98,\xE6\x9C\x80\xE9\xAB\x98,"
       "\xE6\x9C\x80\xE4\xBD\x8E,\xE6\x94\xB6\xE7\x9B\x98\n"
       "2024-01-02,10.01,10.05,10.00,10.02\n2024-01-03,10.02,10.06,10.01,10.03\n"
       "\xE5\x90\x88\xE8\xAE\xA1,,,,\n"
       "\xE6\x95\xB0\xE6\x8D\xAE\xE6\x9D\xA5\xE6\xBA\x90:Example\n",
       Packing::Zstd,
       "--spread 1",
       "PointSize = 0.01",
       {"rows        2", "footer      line 4: not a row, skipped ('\xE5\x90\x88\xE8\xAE\xA1,,,,')",
        "            line 5: not a row, skipped ('\xE6\x95\xB0\xE6\x8D\xAE\xE6\x9D\xA5\xE6\xBA"
        "\x90:Example')"},
       "2024-01-02T00:00:00.000Z",
       10.02,
       "2024-01-03T00:00:00.000Z",
       10.03},
      {"a code before the time, a total line that names it there",
       "\xE4\xBB\xA3\xE7\xA0\x81,\xE6\x97\xA5\xE6\x9C\x9F,\xE6\x97\xB6\xE9\x97\xB4,"
       "\xE4\xB9\xB0\xE5\x85\xA5,\xE5\x8D\x96\xE5\x87\xBA\n"
       "600000,2024-01-02,09:30:03,10.00,10.02\n600000,2024-01-02,09:30:06,10.01,10.03\n"
       "\xE5\x90\x88\xE8\xAE\xA1,,,,\n",
       Packing::Plain,
       "--utc-offset +08:00",
       "PointSize = 0.01",
       {"rows        2", "footer      line 4: not a row, skipped ('\xE5\x90\x88\xE8\xAE\xA1,,,,')"},
       "2024-01-02T01:30:03.000Z",
       10.02,
       "2024-01-02T01:30:06.000Z",
       10.01},
      {"no header, the pair first, a footer",
       "USD/JPY,20130101 22:00:00.295,86.79,86.80\nUSD/JPY,20130101 22:00:01.500,86.80,86.82\n"
       "Source: Example\n",
       Packing::Plain,
       "",
       "PointSize = 0.01",
       {"rows        2", "footer      line 3: not a row, skipped ('Source: Example')"},
       "2013-01-01T22:00:00.295Z",
       86.80,
       "2013-01-01T22:00:01.500Z",
       86.80},
      {"newest first, a footer below the oldest row",
       "time,bid,ask\n2024-03-07T00:00:02Z,1.10051,1.10062\n"
       "2024-03-07T00:00:01Z,1.10031,1.10042\n2024-03-07T00:00:00Z,1.10011,1.10022\n"
       "Total,3\n",
       Packing::Plain,
       "",
       "PointSize = 0.00001",
       {"rows        3", "footer      line 5: not a row, skipped ('Total,3')"},
       "2024-03-07T00:00:00.000Z",
       1.10022,
       "2024-03-07T00:00:02.000Z",
       1.10051,
       0,
       "",
       kNewestFirstNote},
      {"--skip-bad-rows leaves a footer out without counting it",
       std::string("time,bid,ask\n2024-03-07T00:00:00Z,1.10010,1.10020\n"
                   "2024-03-07T00:00:00.5Z,1.10040,1.10030\n") +
           AfterHeader(kFooterTicks),
       Packing::Plain,
       "--skip-bad-rows",
       "PointSize = 0.00001",
       {"rows        3", "footer      line 6: not a row, skipped ('Source: Example Exchange')",
        "left out    1 bad rows (--skip-bad-rows)"},
       "2024-03-07T00:00:00.000Z",
       1.10020,
       "2024-03-07T00:00:01.000Z",
       1.10030,
       0,
       "",
       "tarnvex-replay: left out 1 bad row of prices.csv (--skip-bad-rows):\n"
       "  prices.csv:3:24: the bid '1.10040' is above the ask '1.10030'\n"},
      {"a text line among the rows is a bad row, not a footer",
       "time,bid,ask\n2024-03-07T00:00:00Z,1.10010,1.10020\nSource: Example Exchange\n"
       "2024-03-07T00:00:01Z,1.10030,1.10040\n",
       Packing::Plain,
       "",
       "PointSize = 0.00001",
       {"refused     prices.csv:3:25: the row has 1 fields, but the header names 3 columns "
        "(--skip-bad-rows leaves such rows out)"},
       "",
       0,
       "",
       0,
       1,
       "prices.csv:3:25: the row has 1 fields, but the header names 3 columns (--skip-bad-rows "
       "leaves such rows out)"},
      {"a text line among the rows, --skip-bad-rows: left out as a bad row",
       "time,bid,ask\n2024-03-07T00:00:00Z,1.10010,1.10020\nSource: Example Exchange\n"
       "2024-03-07T00:00:01Z,1.10030,1.10040\n",
       Packing::Plain,
       "--skip-bad-rows",
       "PointSize = 0.00001",
       {"rows        2", "left out    1 bad rows (--skip-bad-rows)"},
       "2024-03-07T00:00:00.000Z",
       1.10020,
       "2024-03-07T00:00:01.000Z",
       1.10030,
       0,
       "",
       "tarnvex-replay: left out 1 bad row of prices.csv (--skip-bad-rows):\n"
       "  prices.csv:3:25: the row has 1 fields, but the header names 3 columns\n"},
      {"gzip",
       kMilliseconds,
       Packing::Gzip,
       "",
       "PointSize = 0.00001",
       {"file        prices.csv (gzip)", "rows        3"},
       "2017-01-01T00:00:00.000Z",
       1.05236,
       "2017-01-01T00:01:01.500Z",
       1.05222},
      {"zstd",
       kSemicolonBars,
       Packing::Zstd,
       minuteBars + "--utc-offset -05:00 --spread 2",
       "PointSize = 0.00001",
       {"file        prices.csv (zstd)", "rows        3"},
       "2019-01-01T22:02:00.000Z",
       1.14600,
       "2019-01-01T22:04:00.000Z",
       1.14607},
      {"standard input",
       kAskFirst,
       Packing::StandardInput,
       "",
       "PointSize = 0.00001",
       {"file        standard input", "rows        3"},
       "2025-04-01T00:00:00.123Z",
       1.08014,
       "2025-04-01T00:00:02.250Z",
       1.08015},
  };
}

// Packs text into a gzip file at path through zlib's file functions, so unlike Zstd below it
// writes the file itself and needs a full path, not a name for dir.Write.
std::string Gzip(const std::string& text, const std::string& path) {
  // The b keeps the bytes as they are; with no digit in the mode, zlib uses its default
  // compression level.
  gzFile file = gzopen(path.c_str(), "wb");
  // gzwrite takes its length as an unsigned int, hence the cast. One call takes the whole text,
  // which therefore has to be shorter than that type can count.
  gzwrite(file, text.data(), static_cast<unsigned>(text.size()));
  // Closing writes out what zlib still buffers and the trailer with checksum and length. Until
  // then the file on disk is not a complete gzip stream, so this must come before the tool reads
  // it.
  gzclose(file);
  return path;
}

// Packs text in memory and returns the bytes as one zstd frame, for the caller to write. The
// result can hold zero bytes, so it has to be handled by its size and not as a C string.
std::string Zstd(const std::string& text) {
  // ZSTD_compressBound gives the largest size the packed text can take, even when it does not
  // shrink, so a single call below has enough room.
  std::string packed(ZSTD_compressBound(text.size()), '\0');
  // ZSTD_compress returns the number of bytes it wrote, and the string is cut to that. Otherwise
  // the unused end of the buffer would follow the frame in the file as zero bytes. The 3 is the
  // compression level.
  packed.resize(ZSTD_compress(packed.data(), packed.size(), text.data(), text.size(), 3));
  return packed;
}

// The whole lines of text.
std::vector<std::string> Lines(const std::string& text) {
  // Empty text leaves this empty. A blank line in the middle is kept as an empty string, so the
  // order and number of lines match the text.
  std::vector<std::string> lines;
  std::istringstream in(text);
  // getline drops the newline and still delivers a last line that lacks one, so an output without
  // a final newline loses nothing. A carriage return would stay in the line and make it differ
  // from an expected one.
  for (std::string line; std::getline(in, line);) {
    lines.push_back(line);
  }
  return lines;
}

// Runs the tool twice for each shape, first inspect and then the replay of one buy, on the same
// file with the same options, so that what inspect says about a file is held against what the
// replay does with it. A failed EXPECT lets the remaining shapes run; a failed ASSERT leaves the
// function, and the shapes after it are not tried.
TEST(ReplayPriceFiles, EachShapeIsInspectedAndReplayedOrRefusedWithWhatToPass) {
  // The vector that Shapes returns lives until the loop ends, so the reference to a shape stays
  // valid throughout the body.
  for (const Shape& shape : Shapes()) {
    SCOPED_TRACE(shape.name);
    // Made anew for each shape, since they all use the names prices.csv and settings.toml and must
    // not see what an earlier shape wrote.
    ScratchDir dir;
    // kQuiet ends in a newline, so the shape's own setting starts on a line of its own, as TOML
    // needs.
    dir.Write("settings.toml", Settings(std::string(kQuiet) + shape.settings));
    // What the command line calls the input. It is not const because the standard input shape
    // replaces it with "-" once the file has been written under its real name.
    std::string file = "prices.csv";
    switch (shape.packing) {
      case Packing::Gzip:
        // Gzip opens the file itself, so it gets the full path, where the other two cases hand
        // their bytes to dir.Write with the bare name.
        Gzip(shape.text, dir.Path(file));
        break;
      case Packing::Zstd:
        dir.Write(file, Zstd(shape.text));
        break;
      // Plain and StandardInput both come here: the piped shape also needs the plain text on disk,
      // for cat to read.
      default:
        dir.Write(file, shape.text);
    }
    // The tool runs inside the scratch directory, so its messages say prices.csv and not a path
    // that changes from run to run; the expected texts depend on that. If cd fails, the && keeps
    // the tool from running somewhere else. The quotes allow for spaces in the path.
    std::string prefix = "cd '" + dir.Path("") + "' && ";
    if (shape.packing == Packing::StandardInput) {
      // In the shell a pipe binds tighter than &&, so this reads as cd, then cat and the tool
      // together. The tool therefore also starts in the scratch directory and finds settings.toml
      // there.
      prefix += "cat prices.csv | ";
      file = "-";
    }
    // REPLAY_TOOL has to be a string literal, because it is joined to the quotes on either side at
    // compile time. The string ends in a space, ready for either the word inspect or the file
    // name.
    const std::string tool = prefix + "'" REPLAY_TOOL "' ";
    std::string inspect = tool;
    // Added to a copy, since the replay below starts from the same prefix without the word
    // inspect.
    inspect += "inspect " + file + " " + shape.options;
    const Outcome inspected = dir.Run(inspect);
    const std::vector<std::string> lines = Lines(inspected.out);
    // The expected lines may stand anywhere in the output and in any order, and other lines may
    // come between them. A shape with an empty list checks nothing here and relies on the exit
    // code.
    for (const std::string& expected : shape.inspect) {
      // Whole lines are compared, so a line that merely starts with the expected text does not
      // pass: "rows        3" would not be satisfied by "rows        30".
      EXPECT_NE(std::find(lines.begin(), lines.end(), expected), lines.end())
          << "inspect does not print\n  " << expected << "\nbut\n"
          << inspected.out << inspected.err;
    }
    // A shape says that inspect refuses the file by putting the refused line first in its list;
    // placed further down it would not be noticed here. The test for an empty list has to come
    // first, as front() on an empty vector is undefined. rfind with position 0 looks at the start
    // of the string alone.
    const bool refusedByInspect =
        !shape.inspect.empty() && shape.inspect.front().rfind("refused", 0) == 0;
    // Options that do not hold are a usage error of inspect too.
    const int inspectExit =
        refusedByInspect ? 1 : (shape.exitCode == 2 && shape.inspect.empty() ? 2 : 0);
    // A refused file gives 1. A shape with exit code 2 and no expected lines, such as the unknown
    // zone, gives 2. Everything else gives 0, including trades without --spread: inspect can
    // describe that file and prints its 5 rows, though the replay of the same file ends with 2 for
    // want of a spread.
    EXPECT_EQ(inspected.exitCode, inspectExit) << inspected.out << inspected.err;
    // For standard input the prefix holds the cat as well, so the data is piped in again for this
    // second run. The "-" after --events sends the events to standard output, where they are read
    // as CSV below.
    const Outcome run =
        dir.Run(tool + file + " -s settings.toml --open buy --events - " + shape.options);
    // Refusals end here: there are no events to check, and the shape's times and prices are just
    // placeholders for the fields in between.
    if (shape.exitCode != 0) {
      EXPECT_EQ(run.exitCode, shape.exitCode) << run.out;
      // The whole of standard error is compared, so a second message or a changed word fails. The
      // hint about --help is expected for exit code 2 alone, where the command line is at fault
      // and not the file.
      EXPECT_EQ(run.err, "tarnvex-replay: " + shape.error +
                             (shape.exitCode == 2 ? " (see --help)" : "") + "\n");
      continue;
    }
    // An ASSERT, because without a finished replay the rows below would not mean anything.
    ASSERT_EQ(run.exitCode, 0) << run.err;
    // For a shape without a note this demands that standard error is empty, so PointSize in the
    // settings has to fit the prices.
    EXPECT_EQ(run.err, shape.note);  // nor a warning about PointSize
    const auto rows = CsvRows(run.out);
    // Exactly one opening and one closing, so another event in between fails the test. It must be
    // an ASSERT: the lines below index both rows.
    ASSERT_EQ(rows.size(), 2u) << run.out;
    // Row 0 is already the opening, not a line of column names. Of its fields the test uses number
    // 3 as the time, 4 as the kind of event, 5 as the reason and 7 as the price; a change to the
    // order of the event columns has to be followed here.
    EXPECT_EQ(rows[0][4], "open");
    // Compared as text, so the form of the time counts too: UTC, three decimals of a second and a
    // closing Z, even where the file gives whole minutes.
    EXPECT_EQ(rows[0][3], shape.openTime);
    // The price is a sum such as 1.14598 + 2 x 0.00001, which binary doubles may not hold exactly,
    // hence the tolerance. At 1e-9 it is ten thousand times smaller than the finest PointSize in
    // the table, so an error of one point still shows.
    EXPECT_NEAR(std::stod(rows[0][7]), shape.openPrice, 1e-9);
    // Shows that the order lasted until the data ran out. A target of 100000 points is a move of
    // 1.0 at PointSize 0.00001, far beyond what those prices do; a shape whose prices ran that far
    // would close early and fail here.
    EXPECT_EQ(rows[1][5], "end of data");
    EXPECT_EQ(rows[1][3], shape.closeTime);
    // The bid of the last row in time, with no spread taken off or added; a replay that closed a
    // buy at the ask would be off by the spread.
    EXPECT_NEAR(std::stod(rows[1][7]), shape.closePrice, 1e-9);
  }
}

// A file read through gzip, zstd or standard input gives the bytes of the
// plain file, on one thread and on several.
TEST(ReplayPriceFiles, PackedAndPipedFilesReplayAsThePlainFile) {
  ScratchDir dir;
  const std::string sample = REPLAY_SAMPLE_DIR;
  // Read once and packed in two ways below, so the packed copies hold exactly the bytes that the
  // reference run reads from the sample directory.
  const std::string plain = ReadText(sample + "/ticks.csv");
  Gzip(plain, dir.Path("ticks.csv.gz"));
  dir.Write("ticks.csv.zst", Zstd(plain));
  // Shared by the reference and the packed runs so that they differ in nothing but the source and
  // --jobs. The settings and orders are named through the sample directory, because only the
  // packed ticks are written to the scratch directory. The closing space lets --jobs follow
  // directly.
  const std::string rest =
      " -s '" + sample + "/stealth.toml' -o '" + sample + "/orders.csv' --events - --no-progress ";
  // The plain file, with no --jobs given. Its output is what the runs below must repeat, so this
  // test compares the tool with itself and does not check the prices as such.
  const Outcome reference = dir.Replay("'" + sample + "/ticks.csv'" + rest);
  // Stops here if the reference fails; comparing the other runs with a failed one would say
  // nothing.
  ASSERT_EQ(reference.exitCode, 0) << reference.err;
  // The last two use shell redirection, which may stand before the other options on the line, as
  // it does here. The fourth is gzip through standard input, where there is no file name at all
  // and the packing has to be told from the bytes.
  for (const std::string& source :
       {std::string("ticks.csv.gz"), std::string("ticks.csv.zst"),
        std::string("- < '" + sample + "/ticks.csv'"), std::string("- < ticks.csv.gz")}) {
    // Four sources with two thread counts make eight runs. A result that depended on how the work
    // is split between threads would differ from the reference in the --jobs 4 runs.
    for (const char* jobs : {"--jobs 1", "--jobs 4"}) {
      SCOPED_TRACE(source + " " + jobs);
      const Outcome run = dir.Replay(source + rest + jobs);
      ASSERT_EQ(run.exitCode, 0) << run.err;
      // Standard output is compared byte for byte, so the events must also come in the same order.
      // Standard error is not compared.
      EXPECT_EQ(run.out, reference.out);
    }
  }
}

// A footer whose lines fall in two blocks of the parallel reader (bar
// blocks are 512 KiB), read in place, through gzip and from a pipe: found
// whole; a row below its first line makes that line a bad row. A file read
// in place puts a line in the block its first byte is in, a stream cuts at
// the last line break of a block: the footer starts 10 bytes before the
// second block (split in place) or 30 (split in a stream).
TEST(ReplayPriceFiles, AFooterAcrossTwoBlocksIsFoundAndARowBelowItRefusesIt) {
  ScratchDir dir;
  const std::string header = "time,open,high,low,close\n";
  const auto row = [](std::size_t minute) {
    char text[64];
    std::snprintf(text, sizeof text, "2024-01-%02zu %02zu:%02zu,10.01,10.05,10.00,10.02\n",
                  2 + minute / 1440, minute / 60 % 24, minute % 60);
    return std::string(text);
  };
  const std::string footer = "Source: Example Exchange\nData provided by Example, Inc.\n\n";
  for (const std::size_t back : {std::size_t{10}, std::size_t{30}}) {
    SCOPED_TRACE(back);
    // The rows, then blank lines up to the footer.
    const std::size_t before = (std::size_t{512} << 10) - back;
    std::string rows;
    std::size_t count = 0;
    while (rows.size() + row(count).size() <= before) {
      rows += row(count++);
    }
    const std::size_t blank = before - rows.size();
    rows.append(blank, '\n');
    const std::size_t source = count + blank + 2;  // the footer's first line
    std::string whole = header;
    whole.append(rows).append(footer);
    dir.Write("bars.csv", whole);
    Gzip(whole, dir.Path("bars.csv.gz"));
    std::string cut = header;
    cut.append(rows).append("Source: Example Exchange\n").append(row(count)).append(footer);
    dir.Write("cut.csv", cut);
    Gzip(cut, dir.Path("cut.csv.gz"));
    for (const std::string& file :
         {std::string("inspect bars.csv --jobs 4"), std::string("inspect bars.csv.gz"),
          std::string("inspect - < bars.csv"), std::string("pipe")}) {
      SCOPED_TRACE(file);
      const Outcome inspected =
          file == "pipe" ? dir.Run("cd '" + dir.Path("") +
                                   "' && cat bars.csv | '" REPLAY_TOOL "' inspect - --spread 1")
                         : dir.Replay(file + " --spread 1");
      ASSERT_EQ(inspected.exitCode, 0) << inspected.err;
      const std::vector<std::string> got = Lines(inspected.out);
      for (const std::string& expected :
           {"rows        " + std::to_string(count),
            "footer      line " + std::to_string(source) +
                ": not a row, skipped ('Source: Example Exchange')",
            "            line " + std::to_string(source + 1) +
                ": not a row, skipped ('Data provided by Example, Inc.')"}) {
        EXPECT_NE(std::find(got.begin(), got.end(), expected), got.end()) << expected << "\n"
                                                                          << inspected.out;
      }
    }
    for (const std::string& file : {std::string("cut.csv --jobs 1"),
                                    std::string("cut.csv --jobs 4"), std::string("cut.csv.gz")}) {
      SCOPED_TRACE(file);
      const Outcome refused = dir.Replay("inspect " + file + " --spread 1");
      EXPECT_EQ(refused.exitCode, 1);
      EXPECT_NE(refused.out.find(":" + std::to_string(source) +
                                 ":25: the row has 1 fields, but the header names 5 columns "
                                 "(--skip-bad-rows leaves such rows out)\n"),
                std::string::npos)
          << refused.out;
    }
  }
}

// One bad row refuses the file; with --skip-bad-rows it is left out,
// counted and named at the end, and in the JSON.
TEST(ReplayPriceFiles, SkipBadRowsLeavesThemOutAndSaysWhere) {
  ScratchDir dir;
  dir.Write("ticks.csv",
            "time,bid,ask\n"
            "2024-03-01T09:00:00Z,1.10003,1.10021\n"
            "2024-03-01T09:00:01Z,1.10032,1.10014\n"
            "2024-03-01T08:59:59.5Z,1.10012,1.10034\n"
            "2024-03-01T09:00:02Z,1.10047,1.10065\n");
  dir.Write("settings.toml", Settings(std::string(kQuiet) + "PointSize = 0.00001"));
  const Outcome strict = dir.Replay("ticks.csv -s settings.toml --open buy");
  EXPECT_EQ(strict.exitCode, 1);
  EXPECT_EQ(strict.err,
            "tarnvex-replay: ticks.csv:3:22: the bid '1.10032' is above the ask "
            "'1.10014' (--skip-bad-rows leaves such rows out)\n");
  const Outcome run = dir.Replay(
      "ticks.csv -s settings.toml --open buy --skip-bad-rows --events - --json run.json");
  ASSERT_EQ(run.exitCode, 0) << run.err;
  EXPECT_EQ(run.err,
            "tarnvex-replay: left out 2 bad rows of ticks.csv (--skip-bad-rows):\n"
            "  ticks.csv:3:22: the bid '1.10032' is above the ask '1.10014'\n"
            "  ticks.csv:4:1: the time '2024-03-01T08:59:59.5Z' goes backwards: 2024-03-01 "
            "08:59:59.500 UTC on this row, 2024-03-01 09:00:00.000 UTC on the row before; rows "
            "must be in time order\n");
  const auto rows = CsvRows(run.out);
  ASSERT_EQ(rows.size(), 2u);
  EXPECT_EQ(rows[1][3], "2024-03-01T09:00:02.000Z");
  const std::string json = ReadText(dir.Path("run.json"));
  EXPECT_NE(json.find("\"skipped_rows\": {\"count\": 2, \"first\": [{\"line\": 3, \"column\": 22"),
            std::string::npos)
      << json;
}

// A PointSize to try and whether the tool should object to it, against prices that do not change.
struct PointSizeCase {
  // Kept as text because it goes into the settings as written and must come back in the warning in
  // the same form; a double printed again could turn 0.00001 into 1e-05.
  const char* pointSize;
  bool warned;
};

// Prices of three decimals (a yen pair) suggest 0.001; a PointSize ten
// times off or more either way is warned about, a nearer one is not.
TEST(ReplayPriceFiles, APointSizeThatDoesNotFitThePricesIsWarnedAbout) {
  // Measured against 0.001: 0.0001 and 0.01 are exactly ten times off and are warned about, so the
  // limit itself belongs to the warned side. 0.0005 is half and 0.005 is five times the
  // suggestion, and both pass without a word.
  const std::vector<PointSizeCase> cases = {
      {"0.00001", true}, {"0.0001", true}, {"0.0005", false}, {"0.001", false},
      {"0.005", false},  {"0.01", true},   {"1", true},
  };
  // One directory serves all the cases here, as the ticks stay the same and settings.toml is
  // written again for each.
  ScratchDir dir;
  // All four prices use their third decimal, which is what leads to 0.001. If they ended in zeros,
  // fewer decimals might be counted, as the trades prices above show, and the suggestion would
  // move.
  dir.Write("ticks.csv",
            "time,bid,ask\n"
            "2024-03-01T09:00:00Z,151.234,151.251\n"
            "2024-03-01T09:00:01Z,151.237,151.252\n");
  for (const PointSizeCase& c : cases) {
    SCOPED_TRACE(c.pointSize);
    dir.Write("settings.toml", Settings(std::string(kQuiet) + "PointSize = " + c.pointSize));
    // The events do not matter in this test, so just the summary is asked for, and standard output
    // is not looked at.
    const Outcome run = dir.Replay("ticks.csv -s settings.toml --open buy --summary-only");
    // A PointSize that does not fit is a warning and not a refusal: the replay still runs to its
    // end with the value it was given.
    ASSERT_EQ(run.exitCode, 0) << run.err;
    // The warning repeats the PointSize as given, but the suggestion is 0.001 in each case, since
    // it comes from the prices and not from the setting. Where no warning is due, standard error
    // must be empty.
    EXPECT_EQ(run.err, c.warned ? "tarnvex-replay: warning: PointSize " + std::string(c.pointSize) +
                                      " does not fit the prices of ticks.csv: they are written "
                                      "with 3 decimals, which suggests a PointSize of 0.001 "
                                      "(stops and targets lie PointSize x points from the "
                                      "price); pass --PointSize 0.001 if that is the "
                                      "instrument's point\n"
                                : "");
  }
}

struct HintCase {
  const char* name;
  std::string prices;  // after the header time,price
  std::string line;    // what inspect says of the point size
};

// The PointSize suggested follows the most decimals the prices are
// written with, not the few rows written finer; through float noise, the
// step most prices are multiples of, never 0.
TEST(ReplayPriceFiles, ThePointSizeSuggestedFollowsWhatMostPricesKeep) {
  std::string subPenny;
  for (int i = 0; i < 40; ++i) {
    const std::string cents = std::to_string(10 + i);
    subPenny += "2024-01-02T14:30:" + std::string(i < 10 ? "0" : "") + std::to_string(i) + "Z," +
                (i == 7 ? "10." + cents + "37" : "10." + cents) + "\n";
  }
  const std::vector<HintCase> cases = {
      {"whole numbers, some written with their .00",
       "2024-01-02T00:00:00Z,20840.00\n2024-01-03T00:00:00Z,20970\n2024-01-04T00:00:00Z,20900\n"
       "2024-01-05T00:00:00Z,20950.00\n2024-01-08T00:00:00Z,21010\n",
       "point size  0.01 suggested: the prices are written with 2 decimals"},
      {"a stock's sub-penny print among prices in cents", subPenny,
       "point size  0.01 suggested: the prices are written with 2 decimals"},
      {"float noise, two writings of one price",
       "2024-01-02T14:30:00Z,185.6399993896484\n2024-01-02T14:31:00Z,185.6400000000001\n"
       "2024-01-02T14:32:00Z,185.6999969482422\n",
       "point size  0.01 suggested: the prices of the first rows move in steps of 0.01 or more "
       "(they are written with 13 decimals, more than a point has)"},
      {"float noise, one price alone",
       "2024-01-02T14:30:00Z,185.6399993896484\n2024-01-02T14:31:00Z,185.6399993896484\n",
       "point size  0.01 suggested: the prices of the first rows move in steps of 0.01 or more "
       "(they are written with 13 decimals, more than a point has)"},
      {"a padding zero after every price",
       "2024-01-02T14:30:00Z,1.145980\n2024-01-02T14:31:00Z,1.145990\n2024-01-02T14:32:00Z,"
       "1.146020\n2024-01-02T14:33:00Z,1.146070\n2024-01-02T14:34:00Z,1.146010\n",
       "point size  0.00001 suggested: the prices are written with 5 decimals"},
  };
  ScratchDir dir;
  for (const HintCase& c : cases) {
    SCOPED_TRACE(c.name);
    dir.Write("prices.csv", "time,price\n" + c.prices);
    const Outcome inspected = dir.Replay("inspect prices.csv --spread 1");
    ASSERT_EQ(inspected.exitCode, 0) << inspected.err;
    const std::vector<std::string> lines = Lines(inspected.out);
    EXPECT_NE(std::find(lines.begin(), lines.end(), c.line), lines.end()) << inspected.out;
  }
}

}  // namespace
}  // namespace replay_test
