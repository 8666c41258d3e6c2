// Price files as they are downloaded: plain, gzip (.gz) or zstd (.zst),
// recognised by their first bytes and unpacked as they are read; and "-"
// for standard input. An unpacked stream cannot be read at positions, so
// the parallel reader reads it in sequence, block by block.
#pragma once

#include <memory>
#include <string>

#include "input/byte_source.h"

namespace tarnvex::replay {

// Opens the price file at path ("-": standard input); errors name it as
// name. A zip archive is refused with the command that unpacks it.
std::unique_ptr<ByteSource> OpenPrices(const std::string& path, const std::string& name);
// "gzip", "zstd", or empty for bytes read as they are.
std::string CompressionOf(const ByteSource& source);

}  // namespace tarnvex::replay
