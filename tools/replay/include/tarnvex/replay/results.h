// What the engine's runs give back: plain values that the writers take and
// a caller may read. Every figure is computed in one fixed order (orders by
// number, the equity curve by closing time), so it never depends on how the
// work was shared out among threads.
#pragma once

#include <tarnvex/replay/errors.h>
#include <tarnvex/replay/prices.h>
#include <tarnvex/replay/request.h>
#include <tarnvex/replay/settings.h>

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <utility>
#include <vector>

namespace tarnvex::replay {

// ---- One order's life ------------------------------------------------------

// "buy" for 0, "sell" for 1.
const char* OrderTypeName(int32_t type);

enum class EventKind { Open, Modify, Refused, Close };
enum class CloseReason {
  None,
  StopLoss,
  TakeProfit,
  StealthClose,
  SafeClose,
  EndOfData,
  CloseTime,  // the order's own close time
  MaxHold,    // open as long as PositionRules allow
};
// "open", "modify", "refused", "close".
const char* EventKindName(EventKind kind);
// "stop loss", "take profit", "close action (StealthMode)", ...
const char* CloseReasonName(CloseReason reason);
// Why the broker turned a modification down.
enum class Refusal { None, StopTooClose, StopWrongSide, TargetTooClose, TargetWrongSide };
const char* RefusalName(Refusal refusal);
// Why an order never opened.
enum class NotOpened {
  None,       // it opened
  NoPrice,    // no price at or after its time
  MaxOpen,    // PositionRules' most orders were open when it was due
  OffWindow,  // its first price lies outside the replay's window
};
// "", "no price at or after its time", "max open", "outside the window".
const char* NotOpenedName(NotOpened why);

struct Event {
  double time;
  EventKind kind;
  CloseReason reason;  // for Close
  Refusal refusal;     // for Refused
  const char* by;      // for Modify and Refused: the export that asked for it
  double price;        // the order's exit price at the event (open price for Open)
  // For Refused the new levels are the ones asked for; the order keeps
  // the old ones.
  double oldStopLoss, oldTakeProfit, newStopLoss, newTakeProfit;
  double profit;  // points, at the event's price, before the commission
};

struct OrderResult {
  int32_t type = 0;  // 0 buy, 1 sell
  double requestTime = 0;
  bool opened = false;
  NotOpened notOpened = NotOpened::None;  // why, when it did not open
  double openTime = 0, openPrice = 0;
  double closeTime = 0, closePrice = 0;
  double profit = 0;      // points, after the commission
  double commission = 0;  // points taken from the profit
  // The least and the greatest profit (points, before the commission) the
  // order could have closed at while open: at the exit side of every price
  // from the opening one on and at its close price, each with the time it
  // was first reached.
  double maePoints = 0, mfePoints = 0;
  double maeTime = 0, mfeTime = 0;
  CloseReason reason = CloseReason::None;
  std::size_t modifications = 0;
  std::size_t refusals = 0;   // modifications the broker turned down
  std::vector<Event> events;  // when recorded
};

struct Summary {
  std::size_t orders = 0;  // orders that opened
  std::size_t notOpened = 0;
  std::size_t notOpenedMaxOpen = 0;  // of them, left out by PositionRules' maxOpen
  std::size_t wins = 0, losses = 0, flat = 0;
  double totalPoints = 0, averagePoints = 0, largestLoss = 0;
  double timeInTrade = 0, averageTimeInTrade = 0;  // seconds
};

// The deepest fall of the equity curve from a peak to the trough after it.
struct Drawdown {
  double points = 0;
  // When the curve stood at that peak last (the first order's opening time
  // when the peak is the start, before any order closed) and when it
  // reached the trough; unset when the curve never fell.
  std::optional<double> start;
  std::optional<double> end;
};

// The returns on a balance (MoneyUnit::balance): the money equity, balance
// plus the equity marked to market times the point value, at the last
// price of each UTC day with prices, each day's return against the day
// before (the first against the balance). Every figure is unset without a
// balance, and where its definition divides by 0.
struct Returns {
  std::optional<double> sharpe;       // mean / sample deviation x sqrt(periods); unset below 2 days
  std::optional<double> sortino;      // mean / sqrt(mean of min(r, 0)^2) x sqrt(periods)
  std::optional<double> cagr;         // (final / balance)^(365.25 days / span) - 1
  std::optional<double> calmar;       // cagr / the largest fall of the money equity, as a fraction
  std::optional<double> largestFall;  // of its peak (from the balance on), 0 to 1
};

// One sample of the equity marked to market, in time order. A minute row
// stands for a UTC minute in which the equity moved or an order closed:
// time is the minute's end, equity the value after its last such price,
// low the least value after any of them. A close row is the equity after
// the price at which orders closed (on bars, after the bar's path), at
// that price's time; its low is the same. Points.
struct MarkedSample {
  double time;
  bool close;
  double equity;
  double low;
};

struct RunResult {
  // Every order of the replay by number; for a replay of a window only the
  // orders that opened in it, their numbers among all the orders in numbers.
  std::vector<OrderResult> orders;
  std::vector<std::size_t> numbers;
  Summary summary;
  std::uint64_t prices = 0;  // quotes replayed: ticks, or bars times their path's prices
  TimeSpan span;             // of the prices replayed
  // The equity marked to market: see Statistics::maxDrawdownMtm.
  Drawdown markedDrawdown;
  Returns returns;
  // The same equity sampled: see MarkedSample.
  std::vector<MarkedSample> markedCurve;
};

// ---- The figures of a replay -----------------------------------------------

// One closed order on the equity curve, in the order the orders closed.
struct EquityPoint {
  double time;        // closing time
  std::size_t order;  // 0-based number of the order
  double profit;      // points, after the commission
  double cumulative;  // points: the sum of the profits up to this one
  double drawdown;    // points below the highest cumulative so far, never below 0
};

struct ReasonRow {
  CloseReason reason = CloseReason::None;
  std::size_t orders = 0;
  double total = 0;                    // points
  std::optional<double> average = {};  // unset without orders
};

// The close reasons in the order the by-reason table lists them.
inline constexpr CloseReason kCloseReasons[] = {CloseReason::StopLoss,     CloseReason::TakeProfit,
                                                CloseReason::StealthClose, CloseReason::SafeClose,
                                                CloseReason::CloseTime,    CloseReason::MaxHold,
                                                CloseReason::EndOfData};
// Whether the outputs list the row: the exits by time only once some
// order closed so, every other reason always.
inline bool ShownReason(const ReasonRow& row) {
  return row.orders > 0 ||
         (row.reason != CloseReason::CloseTime && row.reason != CloseReason::MaxHold);
}

// Every figure in points. A figure that has no value (an average of no
// orders) is unset; a ratio of something above zero to nothing (a profit
// factor without a loss, a recovery factor without a drawdown) is infinite.
struct Statistics {
  std::size_t orders = 0;  // orders that opened (and so closed)
  std::size_t wins = 0, losses = 0, flat = 0;
  double total = 0;                    // summed in order of the orders' numbers
  double grossProfit = 0;              // sum of the wins
  double grossLoss = 0;                // sum of the losses, as a positive number
  std::optional<double> winRate;       // wins over orders, 0 to 1
  std::optional<double> profitFactor;  // gross profit over gross loss; infinite without losses
  std::optional<double> expectancy;    // total over orders
  std::optional<double> averageWin, averageLoss;  // the loss negative
  std::optional<double> largestWin, largestLoss;  // the loss negative
  Drawdown maxDrawdown;
  // The largest fall of the equity marked to market after every price
  // (closed profit and the open orders' value at the exit-side price) from
  // a running peak that stands at 0 before the first price. Unset where no
  // one replay played the orders (the stitched result of a walk-forward).
  std::optional<Drawdown> maxDrawdownMtm;
  std::size_t longestLosingRun = 0;      // losses in a row, in closing order
  std::optional<double> recoveryFactor;  // total over the maximum drawdown
  std::optional<double> exposure;        // share of the data's time with an order open, 0 to 1
  std::optional<double> longestInTrade;  // seconds
  std::size_t refusals = 0;              // modifications the broker turned down
  double commission = 0;                 // points taken from all orders
  // sqrt(orders) x mean / sample standard deviation of the profits; unset
  // with fewer than two orders or profits that do not differ.
  std::optional<double> sqn;
  Returns returns;                  // with a balance
  std::vector<ReasonRow> byReason;  // one row per kCloseReasons entry
};

// Orders closed in one period of the calendar (UTC; weeks start on Monday).
struct PeriodRow {
  double start;  // the first second of the period
  std::size_t orders = 0;
  std::size_t wins = 0;
  double total = 0;     // points
  double drawdown = 0;  // the deepest fall inside the period, its curve starting at 0
};

// The closed orders by closing time (ties by number) with the running sum
// and the drawdown after each.
std::vector<EquityPoint> EquityCurve(std::span<const OrderResult> orders);
// The periods in which at least one order closed, in time order.
std::vector<PeriodRow> Breakdown(const std::vector<EquityPoint>& curve, Period period);
// Points in money (points times the point value); unset without a point value.
std::optional<double> Money(double points, const MoneyUnit& unit);

// ---- What a run was made on ------------------------------------------------

// The rows --skip-bad-rows left out: the count and the first few places.
struct SkippedRows {
  static constexpr std::size_t kShown = 5;
  std::size_t count = 0;
  std::vector<InputError> first;  // the first kShown, in file order
  void Add(const InputError& error) {
    ++count;
    if (first.size() < kShown) {
      first.push_back(error);
    }
  }
};

// What every report of a run says besides its results: the prices, the
// settings, the broker and money, and what the reading noticed.
struct RunContext {
  std::string pricesFile;  // the path as given, or the name of prices in memory
  std::string pricesName;  // as messages name them ("standard input" for "-")
  PriceKind kind = PriceKind::Ticks;
  Settings settings;
  BrokerRules broker = {};
  MoneyUnit money = {};
  std::optional<Period> breakdown = {};
  // With skipBadRows: the rows left out.
  std::optional<SkippedRows> skipped = {};
  // The zone the file's times were written in (a tz name, or an offset
  // such as -05:00); empty for UTC.
  std::string fileZone = {};
  // Said once the run is done: a PointSize that does not fit the prices.
  std::string pointSizeWarning = {};
  // The price file runs newest first: it was replayed from its last row to
  // its first, in time order.
  bool newestFirst = false;
};

// ---- A replay --------------------------------------------------------------

// One replay of the prices: "ticks", or the name of a bar path.
struct Run {
  std::string label;
  RunResult result;
  Statistics statistics = {};
};

// The prices and levels of one order, as a bounded number of time buckets
// (the low and high of each), for the chart and the report.
struct ChartSeries {
  struct Bucket {
    long long index;
    double time;  // of its first price
    double bidLow, bidHigh, askLow, askHigh;
  };
  struct Level {
    double time, stopLoss, takeProfit;
  };
  double origin = 0;
  double width = 1;  // seconds per bucket
  bool started = false;
  std::vector<Bucket> buckets;
  std::vector<Level> levels;
};

struct ReplayResult {
  RunContext context;
  std::vector<Run> runs;  // one for ticks, one per path for bars
  // The first run's first orders, as many as the request's chartOrders.
  std::vector<ChartSeries> chart;
};

// ---- A sweep ---------------------------------------------------------------

// What a sweep replays each combination on: ticks, or bars through each
// of the chosen paths.
struct SweepLayout {
  bool bars = false;
  std::vector<Path> paths;  // bars only
  [[nodiscard]] std::size_t Runs() const { return bars ? paths.size() : 1; }
};

// The results of a combination's neighbours: the combinations one step
// away on one swept axis, the others as they are (at most two per axis).
struct Neighbours {
  std::size_t count = 0;
  // Under the ranking's figure: the worst, and the median (of an even
  // number, the worse of the two middle ones); unset without neighbours or
  // when that neighbour's figure is unset.
  std::optional<double> worst;
  std::optional<double> median;
};

struct SweepRow {
  std::uint64_t combination;           // index in the grid, in the order the axes enumerate
  std::vector<double> values;          // one per axis
  std::vector<Summary> perPath;        // one for ticks
  std::vector<Statistics> statistics;  // one per path, as perPath
  double rankKey;                      // total points; with several paths the lowest
  Neighbours neighbours = {};          // filled by the ranking when asked for
};

// A sweep's results as the table, the CSV and the JSON show them: the same
// for a sweep run in one process and one merged from parts.
struct SweepTable {
  std::vector<SweepAxis> axes;
  SweepLayout layout;
  Ranking ranking;
  MoneyUnit money;
  std::uint64_t grid = 0;             // combinations of the axes
  std::optional<std::uint64_t> seed;  // set when the combinations were drawn
  std::size_t replayed = 0;           // combinations replayed
  std::size_t leftOut = 0;            // replayed but with too few orders
  // The combinations of the grid a front kept (Search::kept), which the
  // replayed ones are, or are drawn from; unset, the whole grid.
  std::optional<std::vector<std::uint64_t>> kept;
  std::vector<SweepRow> rows;  // ranked: best first
};

struct SweepResult {
  RunContext context;
  SweepTable table;
};

// The row's figure under a ranking: higher is better except for the
// drawdown, where lower is; unset where the statistics have none (a profit
// factor without orders), and such rows rank after every other.
std::optional<double> RankFigure(const SweepRow& row, RankBy by);

// Hashes (16 hex digits each) of the parts of a sweep's definition: the
// parts of one sweep have the same, and a difference names what differs.
struct SweepIdentity {
  std::string settings;  // the settings the axes are swept from
  std::string axes;      // the swept settings and their values
  std::string prices;    // the price file's contents
  std::string orders;    // the orders
  std::string options;   // paths, spread, broker, exits, search, ranking, money
  [[nodiscard]] std::string Fingerprint() const;
};

// One part of a sweep shared out among processes (Request::shard): its
// rows as they came, unranked, and what identifies the sweep.
struct SweepPart {
  SweepIdentity identity;
  std::size_t part = 1;   // 1 to parts
  std::size_t parts = 1;  // of the sweep
  // The sweep's shape (replayed is the whole sweep's count of
  // combinations) and this part's rows.
  SweepTable results;
};

// ---- A walk-forward --------------------------------------------------------

// One fold's windows, in seconds, each [from, to): whole UTC days.
struct Fold {
  double trainFrom = 0, trainTo = 0;
  double testFrom = 0, testTo = 0;
};

// What one window's replay of one combination gave.
struct WindowResult {
  Summary summary;
  Statistics statistics;
  std::optional<double> figure;  // the ranking's figure
};

struct FoldResult {
  Fold fold;
  // A fold whose training or test window holds no prices (a weekend, a
  // holiday) is skipped: nothing is replayed, chosen or counted in it.
  bool trainingEmpty = false;
  bool testEmpty = false;
  [[nodiscard]] bool Skipped() const { return trainingEmpty || testEmpty; }
  // The combination chosen on the training window (its index in the
  // sweep's list); unset when none had enough orders.
  std::optional<std::size_t> chosen;
  WindowResult inSample;             // the chosen combination on the training window
  WindowResult outOfSample;          // and on the test window
  std::size_t outOfSampleRank = 0;   // its place among all the combinations on the test window
  bool changed = false;              // another choice than the fold before's
  std::vector<OrderResult> orders;   // the test window's orders of the chosen combination
  std::vector<std::size_t> numbers;  // their numbers among all the orders
};

struct EquityRow {
  double time;
  std::size_t fold;   // 0-based
  std::size_t order;  // 0-based number among all the orders
  double profit, cumulative, drawdown;
};

struct WalkForwardResult {
  RunContext context;
  WalkForwardRequest request;
  std::vector<SweepAxis> axes;
  std::vector<std::uint64_t> combinations;  // the sweep's, in the grid
  Ranking ranking;
  SweepLayout layout;
  std::vector<FoldResult> folds;
  Statistics stitched;  // the test windows' orders together
  std::vector<EquityRow> equity;
  std::size_t changes = 0;
  double trainDays = 0, testDays = 0;
  double inSampleTotal = 0;
  std::optional<double> inSamplePerDay, outOfSamplePerDay, efficiency;
};

// ---- inspect ---------------------------------------------------------------

// What the engine makes of a price file before anything is replayed: its
// layout, then what its rows hold. A file it refuses has the refusal, and
// the facts found before it.
struct InspectResult {
  std::string file;         // as messages name it
  bool inMemory = false;    // columns in memory: no file, no text, names are the columns given
  std::string compression;  // "gzip", "zstd", or empty for bytes read as they are
  std::uint64_t bytes = 0;  // the file's size; 0 when not known (a pipe)
  // The layout.
  char separator = ',';
  bool quoted = false;       // fields in double quotes may hold the separator
  bool header = true;        // a line names the columns
  bool namesGiven = false;   // by the layout options' columns
  bool guessed = false;      // no header, no columns given: named from the values
  std::size_t skipRows = 0;  // lines left out by the layout options' skipRows
  // Lines before the rows that are none of them: titles above the header,
  // header lines below it.
  struct SkippedLine {
    std::size_t line;
    std::string text;
    std::string why;  // "not a header", ...
  };
  std::vector<SkippedLine> skippedLines;
  std::size_t headerLine = 1;      // the header's line
  std::vector<std::string> names;  // the header's texts, or the names given
  std::string codePage;  // of a header that is not UTF-8, decoded: "GBK", "Windows-1251", ...
  std::vector<std::string> firstRow;  // the fields of the first row of prices
  std::size_t firstRowLine = 0;
  std::vector<std::string> roles;  // per column: "time", "bid", ..., "-" for ignored
  int timeColumn = -1;
  int timeOfDayColumn = -1;  // joined to the date in the time column
  // Set once the layout was read.
  bool layoutRead = false;
  PriceKind kind = PriceKind::Ticks;
  bool trades = false;        // one price a row
  bool askBars = false;       // bars of bid and of ask prices
  bool spreadColumn = false;  // bars with their spread in points
  // How the prices write their numbers: decimal commas (given, or seen in
  // the first rows), thousands separators (0 for none).
  bool decimalComma = false;
  bool decimalCommaGiven = false;
  char thousands = 0;
  bool newestFirst = false;  // replayed from the last row to the first, in time order
  std::string times;         // the layout of the times, in words
  std::string zone;          // "UTC", "UTC-05:00 (--utc-offset)", ...
  // Set once the rows were read.
  bool rowsRead = false;
  std::size_t rows = 0;
  // Text lines below the rows ("Source: ...", a total), skipped.
  std::vector<SkippedLine> footer;
  double first = 0, last = 0;
  // The row of the time first read, in the file's order, and its time as
  // written: the first row kept (the newest of a file that runs newest first).
  std::size_t firstLine = 0;
  std::string firstText;
  std::size_t gaps = 0;                             // longer than a day
  std::vector<std::pair<double, double>> someGaps;  // the first few
  std::optional<double> medianSpread;               // points, to a tenth
  double spreadPoint = 0;                           // the point the spread is counted in
  double suggestedPointSize = 0;                    // 0: no prices to suggest one
  int decimals = -1;                                // the prices' decimals
  double pointSize = 0;                             // the settings' PointSize; 0 when none
  bool pointSizeFits = true;
  // The suggestion is the smallest step between the prices of the first
  // rows, their decimals being too many for a point (float noise).
  bool pointSizeFromStep = false;
  std::optional<SkippedRows> skipped;
  // Why the file cannot be replayed as it is; unset when it can.
  std::optional<InputError> refusal;
};

}  // namespace tarnvex::replay
