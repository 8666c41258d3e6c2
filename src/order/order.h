// The order model shared by every decision: tolerant comparisons, the type,
// direction and exit price of an order, and the small rules built on them.
#pragma once

#include "order/initial_take_profit.h"
#include "order/is_safe.h"
#include "order/order_direction.h"
#include "order/stop_improves.h"
#include "order/tolerance.h"
#include "order/type_code.h"
