// Feeds arbitrary bytes to the readers of the price file and the orders
// file. Any input must either read or fail with an InputError; a crash, a
// sanitizer report or another exception is a bug.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "csv_reader.h"
#include "input_error.h"

namespace replay = tarnvex::replay;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string_view bytes(reinterpret_cast<const char*>(data), size);
  try {
    replay::PriceReader reader("fuzz.csv", replay::MemoryBytes(bytes));
    if (reader.Kind() == replay::PriceKind::Ticks) {
      replay::Quote quote{};
      double last = -1e300;
      while (reader.NextTick(quote)) {
        // What the reader lets through is what the simulation relies on.
        if (!(quote.bid > 0) || quote.bid > quote.ask || quote.time < last ||
            quote.time < replay::kEarliestTime || quote.time > replay::kLatestTime) {
          __builtin_trap();
        }
        last = quote.time;
      }
    } else {
      replay::Bar bar{};
      while (reader.NextBar(bar)) {
        if (!(bar.low > 0) || bar.low > bar.open || bar.low > bar.close || bar.high < bar.open ||
            bar.high < bar.close) {
          __builtin_trap();
        }
      }
    }
  } catch (const replay::InputError&) {
  }
  try {
    replay::ReadOrders("fuzz-orders.csv", replay::MemoryBytes(bytes));
  } catch (const replay::InputError&) {
  }
  return 0;
}
