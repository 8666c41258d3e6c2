// The rows of a price file parsed on the pool's threads, block by block,
// and handed over in file order.
#pragma once

#include <tarnvex/replay/prices.h>

#include <cstddef>
#include <cstdint>
#include <functional>
#include <vector>

#include "input/price_reader.h"
#include "util/thread_pool.h"

namespace tarnvex::replay {

// Reads the rows after the header on the pool's threads, in blocks of a few
// hundred KiB to a few MiB, and hands them to consume, on the caller, in
// file order with the bytes read so far. consume may take the rows (swap
// them out). Memory stays bounded by the blocks in flight. Errors are those
// of the serial reader, at the same line and column; the first in the file
// wins. blockSize is the size of a block (smaller ones are for tests and
// fuzzing).
inline constexpr std::size_t kParallelBlock = std::size_t{4} << 20;
// A parsed bar takes about twice the bytes of its line, a tick about half:
// bar blocks are smaller, so that the blocks in flight take about as much
// memory and a file of a few hundred thousand bars is still parsed on
// every thread.
inline constexpr std::size_t kParallelBarBlock = std::size_t{512} << 10;
void ReadTicksInParallel(PriceReader& reader, ThreadPool& pool,
                         const std::function<void(std::vector<Quote>&, std::uint64_t)>& consume,
                         std::size_t blockSize = kParallelBlock);
void ReadBarsInParallel(PriceReader& reader, ThreadPool& pool,
                        const std::function<void(std::vector<Bar>&, std::uint64_t)>& consume,
                        std::size_t blockSize = kParallelBarBlock);

// The same with each row's time in nanoseconds beside its double.
void ReadStampedTicksInParallel(
    PriceReader& reader, ThreadPool& pool,
    const std::function<void(std::vector<Stamped<Quote>>&, std::uint64_t)>& consume,
    std::size_t blockSize = kParallelBlock);
void ReadStampedBarsInParallel(
    PriceReader& reader, ThreadPool& pool,
    const std::function<void(std::vector<Stamped<Bar>>&, std::uint64_t)>& consume,
    std::size_t blockSize = kParallelBarBlock);

}  // namespace tarnvex::replay
