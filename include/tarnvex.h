/*
 * Tarnvex: trade-management decisions for one open order.
 *
 * The host fills three plain arrays for the order and calls one of six
 * functions. Every function is a pure function of its arguments: the library
 * keeps no state, reads no clock, opens no file and takes no lock, so any
 * export may be called from any thread at any time.
 *
 * The arrays are passed as pointers to their first element and are only read:
 *   ModeFlags      4 int32_t  feature switches, 0 off, any other value on
 *   TradeParams   11 double   the script's settings and the price of one point
 *   OrderSnapshot  9 double   one order as the host sees it now
 * The host always passes arrays of the full length. Nothing is checked: a
 * value that makes no sense flows through IEEE arithmetic, and every
 * comparison with a value that is not a number is false.
 *
 * Decisions come back as an action code and, for a modification, a new stop
 * loss and a new take profit. Whenever the action is not ActionModify both
 * prices are NoPrice.
 */
#ifndef TARNVEX_H
#define TARNVEX_H

#include <stdint.h> /* NOLINT(modernize-deprecated-headers): C-compatible */

#define TARNVEX_VERSION_MAJOR 1
#define TARNVEX_VERSION_MINOR 0
#define TARNVEX_VERSION_PATCH 0
/* One number for compile-time checks: 10000 * major + 100 * minor + patch. */
#define TARNVEX_VERSION_NUMBER \
  (TARNVEX_VERSION_MAJOR * 10000 + TARNVEX_VERSION_MINOR * 100 + TARNVEX_VERSION_PATCH)

/* 32-bit Windows hosts call __stdcall functions (the callee removes the
 * arguments); every other platform has a single C calling convention. */
#if defined(_WIN32) && !defined(_WIN64)
#define TARNVEX_CALL __stdcall
#else
#define TARNVEX_CALL
#endif

/* Marks the six exports. On Windows the module-definition file names the
 * exports, undecorated, so nothing is added there. */
#if defined(_WIN32)
#define TARNVEX_API
#elif defined(__GNUC__)
#define TARNVEX_API __attribute__((visibility("default")))
#else
#define TARNVEX_API
#endif

#ifdef __cplusplus
extern "C" {
#endif

/* Slots of ModeFlags. */
enum TarnvexModeFlag {
  UseFibonacci = 0, /* on: ManageProfit runs the Fibonacci ladder; gates SafeMode's stall exit */
  UseTrailing = 1,  /* on: the step ladder may fall back to trailing the price */
  UseStealth = 2,   /* off: StealthMode decides nothing */
  UseSafe = 3,      /* off: SafeMode decides nothing */
  ModeFlagsLength = 4
};

/* Slots of TradeParams. Distances are in points; n points are n * PointSize
 * in price. */
enum TarnvexTradeParam {
  StepPoints = 0,       /* step of the step ladder */
  TrailAfterSteps = 1,  /* whole steps to exceed before the step ladder trails */
  MaxLossPoints = 2,    /* loss at which StealthMode closes */
  TakeProfitPoints = 3, /* distance of the initial take profit */
  StopLossPoints = 4,   /* distance of the initial stop loss */
  StallExitHours = 5,   /* age of SafeMode's stall exit */
  LossExitHours = 6,    /* age of SafeMode's loss exit */
  LossExitPoints = 7,   /* loss allowance of the loss exit */
  /* slot 8 is never read */
  PointSize = 9,      /* price value of one point */
  StopGapPoints = 10, /* gap kept between the exit price and a new stop */
  TradeParamsLength = 11
};

/* Slots of OrderSnapshot. A StopLoss or TakeProfit within Epsilon of zero
 * means the order has none. */
enum TarnvexOrderSlot {
  /* slot 0 is never read */
  OrderType = 1,    /* truncated toward zero: 0 is a buy, any other value a sell */
  Bid = 2,          /* price at which a buy closes now */
  Ask = 3,          /* price at which a sell closes now */
  OpenPrice = 4,    /* price at which the order was opened */
  OpenTime = 5,     /* seconds, on the clock of SafeMode's CurrentTime */
  TakeProfit = 6,   /* current take profit */
  StopLoss = 7,     /* current stop loss */
  ProfitPoints = 8, /* current profit in points, negative while losing */
  OrderSnapshotLength = 9
};

/* What the host is asked to do with the order. ActionNone is not zero. */
enum TarnvexActionCode {
  ActionNone = -19740204, /* leave the order as it is */
  ActionModify = -1,      /* set stop loss and take profit to the two prices */
  ActionClose = -2        /* close the order */
};

/* Plain constants in C; usable in constant expressions in C++. */
#if defined(__cplusplus)
#define TARNVEX_CONSTANT static constexpr
#else
#define TARNVEX_CONSTANT static const
#endif

/* The price both outputs hold whenever the action is not ActionModify. */
TARNVEX_CONSTANT double NoPrice = -1974.0204;

/* The one absolute tolerance of every comparison, for prices, points and
 * seconds alike. A difference of exactly Epsilon counts as apart. */
TARNVEX_CONSTANT double Epsilon = 1e-8;

/* The exit price: Bid for a buy, Ask for a sell. Reads OrderType, Bid, Ask. */
TARNVEX_API double TARNVEX_CALL OrderPrice(const double* orderSnapshot);

/* Profit in points, unrounded: (exit price - OpenPrice) * direction /
 * PointSize. A PointSize of 0 gives an infinity (or NaN at break-even).
 * Note the order of the arguments: TradeParams first. */
TARNVEX_API double TARNVEX_CALL CalcProfit(const double* tradeParams, const double* orderSnapshot);

/* 1 when the stop loss lies at least Epsilon beyond OpenPrice on the profit
 * side, so the order can no longer close at a loss; else 0. Only OrderType 0
 * (buy) and 1 (sell) can be safe. */
TARNVEX_API int32_t TARNVEX_CALL IsSafe(const double* orderSnapshot);

/* Moves the stop loss up a ladder as the profit grows: the step ladder (with
 * an optional trailing fallback) or, with UseFibonacci on, the Fibonacci
 * ladder. Writes ActionNone, NoPrice, NoPrice first on every call, then
 * possibly ActionModify with both prices. Never ActionClose. */
TARNVEX_API void TARNVEX_CALL ManageProfit(const int32_t* modeFlags, const double* tradeParams,
                                           const double* orderSnapshot, int32_t* actionCode,
                                           double* newStopLoss, double* newTakeProfit);

/* With UseStealth on and the order losing: ActionClose once the loss reaches
 * MaxLossPoints, otherwise ActionModify with the stop loss and take profit at
 * StopLossPoints and TakeProfitPoints from OpenPrice, unless both already
 * stand at those distances. Writes ActionNone, NoPrice, NoPrice first. */
TARNVEX_API void TARNVEX_CALL StealthMode(const int32_t* modeFlags, const double* tradeParams,
                                          const double* orderSnapshot, int32_t* actionCode,
                                          double* newStopLoss, double* newTakeProfit);

/* With UseSafe on, and the stop not yet locked in profit: ActionClose for an
 * order open LossExitHours that has lost no more than LossExitPoints, or,
 * with UseFibonacci on, open StallExitHours, not losing and not past the rung
 * thresholds. Otherwise ActionNone. CurrentTime is in seconds on the clock of
 * OpenTime. Writes nothing; never answers ActionModify. */
TARNVEX_API int32_t TARNVEX_CALL SafeMode(const int32_t* modeFlags, const double* tradeParams,
                                          const double* orderSnapshot, int32_t currentTime);

#ifdef __cplusplus
}
#endif

#endif /* TARNVEX_H */
