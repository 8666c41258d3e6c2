// The orders file: time and type (buy or sell) of every order to open.
#pragma once

#include <tarnvex/replay/prices.h>

#include <memory>
#include <string>
#include <vector>

#include "input/byte_source.h"

namespace tarnvex::replay {

// Reads the whole orders file (time, type: buy or sell). The orders come
// back sorted by time, orders of the same time in file order.
std::vector<OrderRequest> ReadOrders(const std::string& name, std::unique_ptr<ByteSource> source);

}  // namespace tarnvex::replay
