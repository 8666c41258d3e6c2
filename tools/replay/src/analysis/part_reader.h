// Reads a part of a sweep as WritePart wrote it, in one pass: each row is
// read off as soon as it is parsed, and every count a part may hold is
// bounded as it is read.
#pragma once

#include <tarnvex/replay/results.h>

#include <string>

#include "input/byte_source.h"

namespace tarnvex::replay {

// Throws InputError naming the file when it is not a part of this format.
SweepPart ReadPartFrom(const std::string& file, ByteSource& source);

}  // namespace tarnvex::replay
