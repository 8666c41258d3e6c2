// The pool, the ordered block queue and the engine, without the command
// line: what runs in parallel must give what one thread gives.
#include "engine/engine.h"

#include <gtest/gtest.h>
#include <tarnvex/replay/errors.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <memory>
#include <mutex>
#include <stdexcept>
#include <stop_token>
#include <string>
#include <thread>
#include <vector>

#include "input/byte_source.h"
#include "input/parallel_reader.h"
#include "input/price_reader.h"
#include "input/price_rows.h"
#include "util/ordered_blocks.h"
#include "util/thread_pool.h"

namespace tarnvex::replay {
namespace {

TEST(ThreadPool, RunsEveryTaskWithOneWorkerOrMany) {
  for (unsigned threads : {0u, 1u, 2u, 7u}) {
    SCOPED_TRACE("threads " + std::to_string(threads));
    ThreadPool pool(threads);
    std::atomic<int> sum{0};
    // More tasks than workers, some of them queueing more.
    for (int i = 1; i <= 100; ++i) {
      pool.Submit([&pool, &sum, i] {
        sum += i;
        if (i % 10 == 0) {
          pool.Submit([&sum] { sum += 1000; });
        }
      });
    }
    pool.Wait();
    EXPECT_EQ(sum.load(), 5050 + 10 * 1000);
  }
}

TEST(ThreadPool, RunsTasksInTheOrderSubmittedOnOneThread) {
  ThreadPool pool(1);
  std::vector<int> order;
  for (int i = 0; i < 5; ++i) {
    pool.Submit([&order, i] { order.push_back(i); });
  }
  pool.Submit([&order] { order.push_back(-1); }, /*urgent=*/true);
  pool.Submit([&order] { order.push_back(-2); }, /*urgent=*/true);
  pool.Wait();
  EXPECT_EQ(order, (std::vector<int>{-1, -2, 0, 1, 2, 3, 4}));
}

TEST(ThreadPool, StartsThreadsAsTheWorkNeedsThemUpToTheCount) {
  // Each task waits until all of them have started: they can only finish
  // if the pool has started a thread for each.
  constexpr unsigned kThreads = 8;
  ThreadPool pool(kThreads);
  EXPECT_EQ(pool.Threads(), kThreads);
  std::atomic<unsigned> started{0};
  std::atomic<bool> stuck{false};
  for (unsigned i = 0; i < kThreads; ++i) {
    pool.Submit([&] {
      ++started;
      const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
      while (started.load() < kThreads && !stuck.load()) {
        if (std::chrono::steady_clock::now() > deadline) {
          stuck = true;
        }
        std::this_thread::yield();
      }
    });
  }
  pool.Wait();
  EXPECT_FALSE(stuck.load()) << "the tasks could not all run at once: fewer than " << kThreads
                             << " threads were started";
}

TEST(ThreadPool, TheFirstExceptionReachesTheCallerAndCancelsTheRest) {
  for (unsigned threads : {1u, 4u}) {
    SCOPED_TRACE("threads " + std::to_string(threads));
    ThreadPool pool(threads);
    std::atomic<int> ran{0};
    // The failing task goes first; the others wait until it has cancelled
    // the pool, so at most one per worker has started by then.
    pool.Submit([] { throw std::runtime_error("first"); });
    for (int i = 0; i < 50; ++i) {
      pool.Submit([&] {
        while (!pool.Cancelled()) {
          std::this_thread::yield();
        }
        ++ran;
      });
    }
    try {
      pool.Wait();
      ADD_FAILURE() << "no exception";
    } catch (const std::runtime_error& error) {
      EXPECT_STREQ(error.what(), "first");
    }
    EXPECT_LE(ran.load(), static_cast<int>(threads));
    // The pool is usable again after Wait.
    bool again = false;
    pool.Submit([&] { again = true; });
    pool.Wait();
    EXPECT_TRUE(again);
  }
}

TEST(OrderedBlocks, HandsBackInTheOrderPushedWhateverFinishesFirst) {
  for (unsigned threads : {0u, 6u}) {
    SCOPED_TRACE("threads " + std::to_string(threads));
    ThreadPool pool(threads);
    OrderedBlocks<int> blocks(pool);
    std::vector<int> taken;
    for (int i = 0; i < 40; ++i) {
      // Early blocks take longest, so later ones finish first.
      blocks.Push(std::make_unique<int>(i), [i](int& value) {
        std::this_thread::sleep_for(std::chrono::microseconds(40 * (40 - i)));
        value *= 2;
      });
      if (blocks.Pending() > 8) {
        taken.push_back(*blocks.Take());
      }
    }
    while (blocks.Pending() > 0) {
      taken.push_back(*blocks.Take());
    }
    ASSERT_EQ(taken.size(), 40u);
    for (int i = 0; i < 40; ++i) {
      EXPECT_EQ(taken[static_cast<std::size_t>(i)], 2 * i);
    }
    EXPECT_EQ(blocks.Take(), nullptr);
  }
}

TEST(OrderedBlocks, AFailedBlockRethrowsWhenItsTurnComes) {
  ThreadPool pool(3);
  OrderedBlocks<int> blocks(pool);
  for (int i = 0; i < 5; ++i) {
    blocks.Push(std::make_unique<int>(i), [](int& value) {
      if (value == 2) {
        throw std::runtime_error("block 2");
      }
    });
  }
  EXPECT_EQ(*blocks.Take(), 0);
  EXPECT_EQ(*blocks.Take(), 1);
  EXPECT_THROW(blocks.Take(), std::runtime_error);
  EXPECT_EQ(*blocks.Take(), 3);
}

TEST(OrderedBlocks, ACancelledPoolDropsTheQueuedBlocksWithoutHanging) {
  ThreadPool pool(1);
  auto blocks = std::make_unique<OrderedBlocks<int>>(pool);
  std::mutex gate;
  std::unique_lock hold(gate);
  for (int i = 0; i < 10; ++i) {
    blocks->Push(std::make_unique<int>(i), [&gate](int&) { const std::lock_guard wait(gate); });
  }
  pool.Cancel();
  hold.unlock();
  // The one block the worker had started is done; the dropped ones fail.
  bool failed = false;
  for (int i = 0; i < 10 && !failed; ++i) {
    try {
      blocks->Take();
    } catch (const std::runtime_error&) {
      failed = true;
    }
  }
  EXPECT_TRUE(failed);
  blocks.reset();  // returns: nothing still refers to the blocks
  pool.Wait();
}

// A synthetic tick file: a slow wave with some noise, a tick a second.
std::string Ticks(std::size_t count) {
  std::string text = "time,bid,ask\n";
  double bid = 1.1;
  unsigned state = 12345;
  for (std::size_t i = 0; i < count; ++i) {
    state = state * 1103515245U + 12345U;
    bid += (static_cast<double>((state >> 16) % 201) - 100) * 0.000003;
    char line[96];
    std::snprintf(line, sizeof line, "%zu,%.5f,%.5f\n", 1700000000 + i, bid, bid + 0.00012);
    text += line;
  }
  return text;
}

Settings StealthSettings() {
  Settings settings;
  settings.flags[UseStealth] = 1;
  settings.flags[UseTrailing] = 1;
  settings.params[StepPoints] = 40;
  settings.params[TrailAfterSteps] = 1;
  settings.params[MaxLossPoints] = 60;
  settings.params[TakeProfitPoints] = 150;
  settings.params[StopLossPoints] = 80;
  settings.params[PointSize] = 0.00001;
  settings.params[StopGapPoints] = 20;
  return settings;
}

std::vector<RunResult> Replay(const std::string& file, std::span<const OrderRequest> orders,
                              std::span<const ReplayRequest> requests, unsigned jobs,
                              unsigned groups) {
  PriceReader reader("ticks.csv", MemoryBytes(file, /*positional=*/true));
  FileRows readerRows(reader);
  ThreadPool pool(jobs);
  EngineOptions options;
  options.recordEvents = true;
  options.groups = groups;
  return RunReplays(readerRows, pool, orders, requests, options);
}

void ExpectSameOrders(const RunResult& a, const RunResult& b) {
  ASSERT_EQ(a.orders.size(), b.orders.size());
  EXPECT_EQ(a.prices, b.prices);
  for (std::size_t i = 0; i < a.orders.size(); ++i) {
    const OrderResult& x = a.orders[i];
    const OrderResult& y = b.orders[i];
    SCOPED_TRACE("order " + std::to_string(i + 1));
    EXPECT_EQ(x.opened, y.opened);
    EXPECT_EQ(x.openTime, y.openTime);
    EXPECT_EQ(x.closeTime, y.closeTime);
    EXPECT_EQ(x.closePrice, y.closePrice);
    EXPECT_EQ(x.profit, y.profit);
    EXPECT_EQ(x.reason, y.reason);
    EXPECT_EQ(x.events.size(), y.events.size());
  }
  EXPECT_EQ(a.summary.totalPoints, b.summary.totalPoints);
}

TEST(Engine, ManyOrdersGiveTheSameAnswerOnOneThreadAndOnSixteen) {
  // Several blocks of the file, so the units cross block boundaries.
  const std::string file = Ticks(400000);
  std::vector<OrderRequest> orders;
  for (std::size_t i = 0; i < 500; ++i) {
    orders.push_back(
        OrderRequest{1700000000.0 + static_cast<double>(i) * 797, (i % 3 == 0) ? 1 : 0, i + 2});
  }
  const std::vector<ReplayRequest> requests = {{StealthSettings(), Path::Ohlc}};
  const RunResult one = Replay(file, orders, requests, 1, 1).front();
  const RunResult many = Replay(file, orders, requests, 16, 8).front();
  ExpectSameOrders(one, many);
  EXPECT_EQ(one.prices, 400000u);
  std::size_t closed = 0;
  for (const OrderResult& order : one.orders) {
    closed += order.reason != CloseReason::EndOfData ? 1 : 0;
  }
  EXPECT_GT(closed, 400u);  // the settings act: most orders close on their own
}

TEST(Engine, MoreReplaysThanAWaveGiveWhatEachGivesAlone) {
  const std::string file = Ticks(30000);
  const std::vector<OrderRequest> orders = {
      {1700000000, 0, 2}, {1700005000, 1, 3}, {1700012000, 0, 4}, {1700020000, 1, 5}};
  ThreadPool probe(2);
  std::vector<ReplayRequest> requests;
  for (std::size_t i = 0; i < WaveSize(probe) + 40; ++i) {
    Settings settings = StealthSettings();
    settings.params[StepPoints] = 10 + static_cast<double>(i);
    requests.push_back(ReplayRequest{settings, Path::Ohlc});
  }
  const std::vector<RunResult> waves = Replay(file, orders, requests, 2, 1);
  ASSERT_EQ(waves.size(), requests.size());
  for (std::size_t i : {std::size_t{0}, std::size_t{1}, WaveSize(probe) - 1, WaveSize(probe),
                        requests.size() - 1}) {
    SCOPED_TRACE("replay " + std::to_string(i));
    const RunResult alone = Replay(file, orders, std::span(&requests[i], 1), 1, 1).front();
    ExpectSameOrders(waves[i], alone);
  }
}

TEST(Engine, AnErrorInTheFileReachesTheCallerFromAnyThread) {
  std::string file = Ticks(300000);
  // A bad row deep in the file, in a block parsed on some worker.
  const std::size_t at = file.find('\n', file.size() * 3 / 4) + 1;
  file.insert(at, "1700250000,x,1\n");
  const std::vector<OrderRequest> orders = {{1700000000, 0, 2}};
  const std::vector<ReplayRequest> requests = {{StealthSettings(), Path::Ohlc}};
  for (unsigned jobs : {1u, 8u}) {
    try {
      Replay(file, orders, requests, jobs, 4);
      ADD_FAILURE() << "no error with " << jobs << " jobs";
    } catch (const InputError& error) {
      EXPECT_NE(std::string(error.what()).find("the bid 'x' is not a number"), std::string::npos)
          << error.what();
    }
  }
}

// Prices at 100, 200, 300, 400, 600 and 700 s (bid 1.00, 1.10, 1.20, 1.30,
// 1.50, 1.70, the ask 2 points above) and the window [350, 650): its prices
// are those at 400 and 600, the last before it is at 300. Buys at 150 (opens
// at 200, before the window), 320 (opens at 400, in the window, though asked
// for before it), 450 (opens at 600) and 620 (opens at 700, after it).
const char* kWindowTicks =
    "time,bid,ask\n100,1.00,1.02\n200,1.10,1.12\n300,1.20,1.22\n400,1.30,1.32\n"
    "600,1.50,1.52\n700,1.70,1.72\n";

Settings IdleSettings() {
  Settings settings;
  settings.params[StepPoints] = 1000;
  settings.params[TakeProfitPoints] = 1000;
  settings.params[PointSize] = 0.01;
  return settings;
}

struct WindowCase {
  const char* name;
  bool closeAtEnd;
  double closeTime;
  double profits[2];  // of the orders asked for at 320 and 450
};

TEST(Engine, AWindowHasTheOrdersThatOpenInItAndClosesThemAsAsked) {
  // Closed at the window's last price (600, bid 1.50): +18 and -2 points.
  // Followed to the end of the data (700, bid 1.70): +38 and +18.
  const std::vector<WindowCase> cases = {
      {"closed at its end", true, 600, {18, -2}},
      {"followed to the close", false, 700, {38, 18}},
  };
  const std::vector<OrderRequest> orders = {{150, 0, 2}, {320, 0, 3}, {450, 0, 4}, {620, 0, 5}};
  for (const WindowCase& c : cases) {
    SCOPED_TRACE(c.name);
    const std::vector<ReplayRequest> requests = {
        {IdleSettings(), Path::Ohlc, ReplayWindow{350, 650, c.closeAtEnd}}};
    const RunResult run = Replay(kWindowTicks, orders, requests, 1, 1).front();
    EXPECT_EQ(run.numbers, (std::vector<std::size_t>{1, 2}));
    ASSERT_EQ(run.orders.size(), 2u);
    EXPECT_EQ(run.orders[0].openTime, 400);
    EXPECT_EQ(run.orders[1].openTime, 600);
    for (std::size_t i = 0; i < 2; ++i) {
      EXPECT_EQ(run.orders[i].closeTime, c.closeTime);
      EXPECT_EQ(run.orders[i].reason, CloseReason::EndOfData);
      EXPECT_NEAR(run.orders[i].profit, c.profits[i], 1e-9);
    }
    EXPECT_EQ(run.summary.orders, 2u);
    EXPECT_EQ(run.prices, 2u);
    EXPECT_EQ(run.span.first, 400);
    EXPECT_EQ(run.span.last, 600);
  }
}

// Windows that follow their orders to the close and cut the file into
// pieces give, together, every order of the whole file's replay exactly:
// each order opens in one of them. On one thread, on many, and in waves
// (where the orders before a window are left out before it starts).
TEST(Engine, WindowsThatCutTheFileGiveTheWholeReplayTogether) {
  const std::string file = Ticks(200000);
  std::vector<OrderRequest> orders;
  for (std::size_t i = 0; i < 300; ++i) {
    orders.push_back(
        OrderRequest{1700000000.0 + static_cast<double>(i) * 661, (i % 3 == 0) ? 1 : 0, i + 2});
  }
  const std::vector<double> cuts = {1699990000, 1700030000, 1700030000.5,
                                    1700090001, 1700150000, 1700210000};
  const std::vector<ReplayRequest> whole = {{StealthSettings(), Path::Ohlc}};
  const RunResult expected = Replay(file, orders, whole, 1, 1).front();
  ThreadPool probe(8);
  for (const std::size_t copies : {std::size_t{1}, WaveSize(probe)}) {
    std::vector<ReplayRequest> requests;
    for (std::size_t copy = 0; copy < copies; ++copy) {
      for (std::size_t w = 0; w + 1 < cuts.size(); ++w) {
        requests.push_back({StealthSettings(), Path::Ohlc, ReplayWindow{cuts[w], cuts[w + 1]}});
      }
    }
    for (const unsigned jobs : {1u, 8u}) {
      SCOPED_TRACE("copies " + std::to_string(copies) + ", jobs " + std::to_string(jobs));
      const std::vector<RunResult> runs = Replay(file, orders, requests, jobs, 3);
      for (const std::size_t copy : {std::size_t{0}, copies - 1}) {
        RunResult joined;
        joined.orders.resize(orders.size());
        std::size_t prices = 0;
        for (std::size_t w = 0; w + 1 < cuts.size(); ++w) {
          const RunResult& run = runs[copy * (cuts.size() - 1) + w];
          prices += run.prices;
          for (std::size_t i = 0; i < run.orders.size(); ++i) {
            EXPECT_FALSE(joined.orders[run.numbers[i]].opened) << "order in two windows";
            joined.orders[run.numbers[i]] = run.orders[i];
          }
        }
        joined.prices = prices;
        joined.summary = Summarize(joined.orders);
        ExpectSameOrders(joined, expected);
      }
    }
  }
}

TEST(Engine, ScanningFindsTheSpanAndTheDaysWithPrices) {
  // 2024-03-01 (day 19783) twice, 2024-03-02 once, none on the 3rd, then
  // 2024-03-04 at its first second.
  const std::string file =
      "time,bid,ask\n2024-03-01T09:00:00Z,1,1.1\n2024-03-01T23:59:59Z,1,1.1\n"
      "2024-03-02T12:00:00Z,1,1.1\n2024-03-04T00:00:00Z,1,1.1\n";
  for (const unsigned jobs : {1u, 4u}) {
    PriceReader reader("ticks.csv", MemoryBytes(file, /*positional=*/true));
    FileRows readerRows(reader);
    ThreadPool pool(jobs);
    const PriceCalendar calendar = ScanPrices(readerRows, pool, EngineOptions{});
    EXPECT_EQ(calendar.rows, 4u);
    EXPECT_EQ(calendar.span.first, 1709283600);
    EXPECT_EQ(calendar.span.last, 1709510400);
    EXPECT_EQ(calendar.days, (std::vector<std::int64_t>{19783, 19784, 19786}));
  }
}

// Asks to stop once it has seen a number of prices (on whichever thread
// plays them), and counts every price it sees.
class StoppingObserver final : public Observer {
 public:
  StoppingObserver(std::stop_source& stop, std::size_t after) : stop_(stop), after_(after) {}
  void OnPrice(std::size_t /*order*/, double /*time*/, double /*bid*/, double /*ask*/) override {
    if (seen_.fetch_add(1) + 1 == after_) {
      stop_.request_stop();
    }
  }
  void OnLevels(std::size_t /*order*/, double /*time*/, double /*stopLoss*/,
                double /*takeProfit*/) override {}
  [[nodiscard]] std::size_t Seen() const { return seen_.load(); }

 private:
  std::stop_source& stop_;
  std::size_t after_;
  std::atomic<std::size_t> seen_{0};
};

struct StopCase {
  const char* name;
  unsigned jobs;
  bool waves;         // more replays than stream in one pass
  std::size_t after;  // prices seen before the stop; 0: asked before the run
};

TEST(Engine, AStopRequestEndsTheRunWithCancelledSoon) {
  const std::string file = Ticks(300000);
  const std::vector<OrderRequest> orders = {{1700000000, 0, 2}};
  const std::vector<StopCase> cases = {
      {"asked before, streaming, one thread", 1, false, 0},
      {"asked before, in waves, eight threads", 8, true, 0},
      {"asked while streaming, one thread", 1, false, 1000},
      {"asked while streaming, eight threads", 8, false, 1000},
      {"asked in a wave, one thread", 1, true, 1000},
      {"asked in a wave, eight threads", 8, true, 1000},
  };
  for (const StopCase& c : cases) {
    SCOPED_TRACE(c.name);
    ThreadPool pool(c.jobs);
    std::vector<ReplayRequest> requests(c.waves ? StreamingUnits(pool) + 1 : 1,
                                        ReplayRequest{IdleSettings(), Path::Ohlc});
    PriceReader reader("ticks.csv", MemoryBytes(file, /*positional=*/true));
    FileRows readerRows(reader);
    std::stop_source stop;
    if (c.after == 0) {
      stop.request_stop();
    }
    StoppingObserver observer(stop, c.after);
    EngineOptions options;
    options.stop = stop.get_token();
    options.observer = &observer;
    EXPECT_THROW(RunReplays(readerRows, pool, orders, requests, options), Cancelled);
    // The order stays open from the first price to the last: left to run, the
    // observer would see every one. Stopped, it sees about a chunk more.
    EXPECT_LT(observer.Seen(), 100000u);
  }
}

// A file that had size bytes when it was opened and has fewer now.
class ShrunkFile final : public ByteSource {
 public:
  ShrunkFile(std::string bytes, std::uint64_t size) : bytes_(std::move(bytes)), size_(size) {}
  std::size_t Read(char* buffer, std::size_t size) override {
    const std::size_t n = std::min(size, bytes_.size() - position_);
    std::memcpy(buffer, bytes_.data() + position_, n);
    position_ += n;
    return n;
  }
  [[nodiscard]] std::uint64_t Size() const override { return size_; }
  bool ReadAt(std::uint64_t offset, char* buffer, std::size_t size, std::size_t& got) override {
    const std::size_t from = std::min<std::size_t>(bytes_.size(), offset);
    got = std::min(size, bytes_.size() - from);
    std::memcpy(buffer, bytes_.data() + from, got);
    return true;
  }

 private:
  std::string bytes_;
  std::uint64_t size_;
  std::size_t position_ = 0;
};

// What a reader read: the rows, as bits, and its error.
struct Read {
  std::string rows;
  std::string error;
};

Read SerialRows(const std::string& file) {
  Read read;
  try {
    PriceReader reader("ticks.csv", MemoryBytes(file));
    Quote quote{};
    while (reader.NextTick(quote)) {
      read.rows.append(reinterpret_cast<const char*>(&quote), sizeof quote);
    }
  } catch (const InputError& error) {
    read.error = error.what();
  }
  return read;
}

// Ticks a second apart with lines of other lengths among them: a long one
// (blanks after the ask), blank lines, and CRLF endings for a stretch.
std::string VariedTicks(std::size_t count) {
  std::string text = "time,bid,ask\n";
  for (std::size_t i = 0; i < count; ++i) {
    text += std::to_string(1700000000 + i) + ",1.1000" + std::to_string(i % 10) + ",1.1002";
    text += i == 100 ? std::string(300, ' ') : "";
    text += i > 600 && i < 900 ? "\r\n" : "\n";
    text += i % 97 == 0 ? "\n\n" : "";
  }
  return text;
}

struct Cut {
  const char* source;
  std::size_t blockSize;
};

// Blocks cut anywhere (inside a line, at its line break, between the CR
// and LF of a line, inside one long line) read as the serial reader reads,
// whether the file is read in place, at positions or in sequence: the
// same rows and the same error. After an error the parallel reader has
// handed over only the rows of the blocks before the failing one.
TEST(ParallelReader, BlocksOfAnySizeReadAsOneReaderReads) {
  const std::string clean = Ticks(3000);
  const std::string varied = VariedTicks(1500);
  const std::string bad = [] {
    std::string text = Ticks(3000);
    return text.insert(text.find('\n', text.size() / 2) + 1, "1700001500,x,1\n");
  }();
  const std::vector<Cut> cuts = {{"in place", 3},    {"in place", 7},      {"in place", 64},
                                 {"in place", 4096}, {"at positions", 7},  {"at positions", 4096},
                                 {"in sequence", 7}, {"in sequence", 4096}};
  for (const std::string* file : {&clean, &varied, &bad}) {
    const Read serial = SerialRows(*file);
    ASSERT_EQ(serial.error.empty(), file != &bad) << serial.error;
    for (const Cut& cut : cuts) {
      SCOPED_TRACE(std::string(cut.source) + ", blocks of " + std::to_string(cut.blockSize) +
                   (file == &clean    ? ", clean"
                    : file == &varied ? ", varied"
                                      : ", bad row"));
      std::unique_ptr<ByteSource> source;
      if (std::string(cut.source) == "at positions") {
        source = std::make_unique<ShrunkFile>(*file, file->size());
      } else {
        source = MemoryBytes(*file, std::string(cut.source) == "in place");
      }
      Read parallel;
      try {
        PriceReader reader("ticks.csv", std::move(source));
        ThreadPool pool(4);
        ReadTicksInParallel(
            reader, pool,
            [&](std::vector<Quote>& rows, std::uint64_t) {
              parallel.rows.append(reinterpret_cast<const char*>(rows.data()),
                                   rows.size() * sizeof(Quote));
            },
            cut.blockSize);
      } catch (const InputError& error) {
        parallel.error = error.what();
      }
      EXPECT_EQ(parallel.error, serial.error);
      if (serial.error.empty()) {
        EXPECT_TRUE(parallel.rows == serial.rows)
            << parallel.rows.size() / sizeof(Quote) << " rows against "
            << serial.rows.size() / sizeof(Quote);
      } else {
        EXPECT_TRUE(serial.rows.starts_with(parallel.rows))
            << parallel.rows.size() / sizeof(Quote) << " rows are not the first of "
            << serial.rows.size() / sizeof(Quote);
      }
    }
  }
}

TEST(Engine, AFileThatShrinksWhileItIsReadIsAnError) {
  const std::string file = Ticks(200000);
  const std::vector<OrderRequest> orders = {{1700000000, 0, 2}};
  const std::vector<ReplayRequest> requests = {{StealthSettings(), Path::Ohlc}};
  for (unsigned jobs : {1u, 8u}) {
    SCOPED_TRACE("jobs " + std::to_string(jobs));
    // Cut in the middle of a block, and at a block's first byte.
    for (std::size_t kept : {file.size() / 2 + 7, kParallelBlock + 1}) {
      PriceReader reader("ticks.csv",
                         std::make_unique<ShrunkFile>(file.substr(0, kept), file.size()));
      FileRows readerRows(reader);
      ThreadPool pool(jobs);
      try {
        RunReplays(readerRows, pool, orders, requests, EngineOptions{});
        ADD_FAILURE() << "no error";
      } catch (const InputError& error) {
        EXPECT_EQ(std::string(error.what()),
                  "ticks.csv: the file shrank while it was read: it had " +
                      std::to_string(file.size()) + " bytes, now " + std::to_string(kept));
      }
    }
  }
}

// A price file of its own, removed at the end.
class TemporaryFile {
 public:
  explicit TemporaryFile(const std::string& text) {
    char pattern[] = "/tmp/tarnvex-engine-test-XXXXXX";
    const int fd = ::mkstemp(pattern);
    path_ = pattern;
    std::size_t written = 0;
    while (fd >= 0 && written < text.size()) {
      const ssize_t n = ::write(fd, text.data() + written, text.size() - written);
      if (n <= 0) {
        break;
      }
      written += static_cast<std::size_t>(n);
    }
    if (fd >= 0) {
      ::close(fd);
    }
  }
  ~TemporaryFile() { std::remove(path_.c_str()); }
  TemporaryFile(const TemporaryFile&) = delete;
  TemporaryFile& operator=(const TemporaryFile&) = delete;
  [[nodiscard]] const std::string& Path() const { return path_; }

 private:
  std::string path_;
};

// Cuts the file to a size at the first price it sees, while the blocks
// after it are being read.
class CuttingObserver final : public Observer {
 public:
  CuttingObserver(std::string path, off_t size) : path_(std::move(path)), size_(size) {}
  void OnPrice(std::size_t /*order*/, double /*time*/, double /*bid*/, double /*ask*/) override {
    if (!cut_.exchange(true)) {
      EXPECT_EQ(::truncate(path_.c_str(), size_), 0);
    }
  }
  void OnLevels(std::size_t /*order*/, double /*time*/, double /*stopLoss*/,
                double /*takeProfit*/) override {}

 private:
  std::string path_;
  off_t size_;
  std::atomic<bool> cut_{false};
};

struct CutCase {
  const char* name;
  std::size_t kept;  // bytes left of the file
  bool whileRead;    // cut once the replay has begun, else before
};

// Read in place, a file cut short would be a crash (SIGBUS) at the first
// page past its new end; it is the same error as when it is read at
// positions, whether the cut falls inside a page, at a page's first byte
// or before the first row, and whether it comes before the reading or
// while the blocks are being read.
TEST(Engine, AMappedFileThatShrinksIsAnErrorNotACrash) {
  const std::string text = Ticks(2000000);
  const std::vector<OrderRequest> orders = {{1700000000, 0, 2}};
  const std::vector<ReplayRequest> requests = {{IdleSettings(), Path::Ohlc}};
  const std::vector<CutCase> cases = {
      {"inside a page", text.size() / 2 + 7, false},
      {"at a page's first byte", std::size_t{4096} * 300, false},
      {"to the header alone", 13, false},
      {"while read, inside a page", 1000, true},
      {"while read, at a page's first byte", std::size_t{4096} * 4, true},
  };
  for (const unsigned jobs : {1u, 8u}) {
    for (const CutCase& c : cases) {
      SCOPED_TRACE(std::string(c.name) + ", jobs " + std::to_string(jobs));
      const TemporaryFile file(text);
      PriceReader reader("ticks.csv", OpenFile(file.Path()));
      ASSERT_FALSE(reader.Source()->Mapped().empty());
      FileRows readerRows(reader);
      ThreadPool pool(jobs);
      CuttingObserver cutter(file.Path(), static_cast<off_t>(c.kept));
      EngineOptions options;
      if (c.whileRead) {
        options.observer = &cutter;
      } else {
        ASSERT_EQ(::truncate(file.Path().c_str(), static_cast<off_t>(c.kept)), 0);
      }
      try {
        RunReplays(readerRows, pool, orders, requests, options);
        ADD_FAILURE() << "no error";
      } catch (const InputError& error) {
        EXPECT_EQ(std::string(error.what()),
                  "ticks.csv: the file shrank while it was read: it had " +
                      std::to_string(text.size()) + " bytes, now " + std::to_string(c.kept));
      }
    }
  }
}

// A file without a header whose first row follows a byte order mark (a
// terminal's export): read at positions, the first block starts at that
// row, not at the line after it.
TEST(Engine, AFirstRowAfterAByteOrderMarkIsReadAtPositionsToo) {
  const std::string file =
      "\xEF\xBB\xBF"
      "2000.01.17,10:00,1.0122,1.0128,1.0114,1.0123,352\n"
      "2000.01.17,10:01,1.0123,1.0127,1.0119,1.0126,120\n";
  for (const bool positional : {false, true}) {
    SCOPED_TRACE(positional ? "read at positions" : "read in sequence");
    LayoutOptions options;
    options.columns = {"date", "time", "open", "high", "low", "close", "volume"};
    PriceReader reader("bars.csv", MemoryBytes(file, positional), options);
    FileRows readerRows(reader);
    ThreadPool pool(2);
    std::vector<Bar> rows;
    ReadBarsInParallel(reader, pool, [&](std::vector<Bar>& bars, std::uint64_t) {
      rows.insert(rows.end(), bars.begin(), bars.end());
    });
    ASSERT_EQ(rows.size(), 2u);
    EXPECT_EQ(rows[0].open, 1.0122);
    EXPECT_EQ(rows[1].open, 1.0123);
  }
}

}  // namespace
}  // namespace tarnvex::replay
