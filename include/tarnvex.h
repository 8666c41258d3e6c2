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

/* Every name the header defines carries the prefix Tarnvex (macros
 * TARNVEX_), so that it cannot clash with a name of the host: the slot
 * TarnvexBid, the action code TarnvexActionNone, the tolerance
 * TarnvexEpsilon. After the prefix each is the name the slot, code or
 * constant has everywhere else, and the comments below use that short name.
 * C++ has the short names in namespace tarnvex (tarnvex::Bid); defining
 * TARNVEX_SHORT_NAMES before the header is included also puts them at
 * global scope, in C and in C++. The six functions keep their plain names:
 * those are the names a host looks up in the loaded library. */

#ifdef __cplusplus
extern "C" {
#endif

/* Slots of ModeFlags. */
enum TarnvexModeFlag {
  TarnvexUseFibonacci = 0, /* on: the Fibonacci ladder; gates SafeMode's stall exit */
  TarnvexUseTrailing = 1,  /* on: the step ladder may fall back to trailing the price */
  TarnvexUseStealth = 2,   /* off: StealthMode decides nothing */
  TarnvexUseSafe = 3,      /* off: SafeMode decides nothing */
  TarnvexModeFlagsLength = 4
};

/* Slots of TradeParams. Distances are in points; n points are n * PointSize
 * in price. */
enum TarnvexTradeParam {
  TarnvexStepPoints = 0,       /* step of the step ladder */
  TarnvexTrailAfterSteps = 1,  /* whole steps to exceed before the step ladder trails */
  TarnvexMaxLossPoints = 2,    /* loss at which StealthMode closes */
  TarnvexTakeProfitPoints = 3, /* distance of the initial take profit */
  TarnvexStopLossPoints = 4,   /* distance of the initial stop loss */
  TarnvexStallExitHours = 5,   /* age of SafeMode's stall exit */
  TarnvexLossExitHours = 6,    /* age of SafeMode's loss exit */
  TarnvexLossExitPoints = 7,   /* loss allowance of the loss exit */
  /* slot 8 is never read */
  TarnvexPointSize = 9,      /* price value of one point */
  TarnvexStopGapPoints = 10, /* gap kept between the exit price and a new stop */
  TarnvexTradeParamsLength = 11
};

/* Slots of OrderSnapshot. A StopLoss or TakeProfit within Epsilon of zero
 * means the order has none. */
enum TarnvexOrderSlot {
  /* slot 0 is never read */
  TarnvexOrderType = 1,    /* truncated toward zero: 0 is a buy, any other value a sell */
  TarnvexBid = 2,          /* price at which a buy closes now */
  TarnvexAsk = 3,          /* price at which a sell closes now */
  TarnvexOpenPrice = 4,    /* price at which the order was opened */
  TarnvexOpenTime = 5,     /* seconds, on the clock of SafeMode's CurrentTime */
  TarnvexTakeProfit = 6,   /* current take profit */
  TarnvexStopLoss = 7,     /* current stop loss */
  TarnvexProfitPoints = 8, /* current profit in points, negative while losing */
  TarnvexOrderSnapshotLength = 9
};

/* What the host is asked to do with the order. ActionNone is not zero. */
enum TarnvexActionCode {
  TarnvexActionNone = -19740204, /* leave the order as it is */
  TarnvexActionModify = -1,      /* set stop loss and take profit to the two prices */
  TarnvexActionClose = -2        /* close the order */
};

/* Plain constants in C; usable in constant expressions in C++. */
#if defined(__cplusplus)
#define TARNVEX_CONSTANT static constexpr
#else
#define TARNVEX_CONSTANT static const
#endif

/* The price both outputs hold whenever the action is not ActionModify. */
TARNVEX_CONSTANT double TarnvexNoPrice = -1974.0204;

/* The one absolute tolerance of every comparison, for prices, points and
 * seconds alike. A difference of exactly Epsilon counts as apart. */
TARNVEX_CONSTANT double TarnvexEpsilon = 1e-8;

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

/* The short names, for C++. */
namespace tarnvex {

constexpr int UseFibonacci = TarnvexUseFibonacci;
constexpr int UseTrailing = TarnvexUseTrailing;
constexpr int UseStealth = TarnvexUseStealth;
constexpr int UseSafe = TarnvexUseSafe;
constexpr int ModeFlagsLength = TarnvexModeFlagsLength;

constexpr int StepPoints = TarnvexStepPoints;
constexpr int TrailAfterSteps = TarnvexTrailAfterSteps;
constexpr int MaxLossPoints = TarnvexMaxLossPoints;
constexpr int TakeProfitPoints = TarnvexTakeProfitPoints;
constexpr int StopLossPoints = TarnvexStopLossPoints;
constexpr int StallExitHours = TarnvexStallExitHours;
constexpr int LossExitHours = TarnvexLossExitHours;
constexpr int LossExitPoints = TarnvexLossExitPoints;
constexpr int PointSize = TarnvexPointSize;
constexpr int StopGapPoints = TarnvexStopGapPoints;
constexpr int TradeParamsLength = TarnvexTradeParamsLength;

constexpr int OrderType = TarnvexOrderType;
constexpr int Bid = TarnvexBid;
constexpr int Ask = TarnvexAsk;
constexpr int OpenPrice = TarnvexOpenPrice;
constexpr int OpenTime = TarnvexOpenTime;
constexpr int TakeProfit = TarnvexTakeProfit;
constexpr int StopLoss = TarnvexStopLoss;
constexpr int ProfitPoints = TarnvexProfitPoints;
constexpr int OrderSnapshotLength = TarnvexOrderSnapshotLength;

constexpr int32_t ActionNone = TarnvexActionNone;
constexpr int32_t ActionModify = TarnvexActionModify;
constexpr int32_t ActionClose = TarnvexActionClose;

constexpr double NoPrice = TarnvexNoPrice;
constexpr double Epsilon = TarnvexEpsilon;

}  // namespace tarnvex
#endif

/* The short names at global scope, for a host that asks for them. */
#if defined(TARNVEX_SHORT_NAMES)
#if defined(__cplusplus)
using tarnvex::ActionClose;
using tarnvex::ActionModify;
using tarnvex::ActionNone;
using tarnvex::Ask;
using tarnvex::Bid;
using tarnvex::Epsilon;
using tarnvex::LossExitHours;
using tarnvex::LossExitPoints;
using tarnvex::MaxLossPoints;
using tarnvex::ModeFlagsLength;
using tarnvex::NoPrice;
using tarnvex::OpenPrice;
using tarnvex::OpenTime;
using tarnvex::OrderSnapshotLength;
using tarnvex::OrderType;
using tarnvex::PointSize;
using tarnvex::ProfitPoints;
using tarnvex::StallExitHours;
using tarnvex::StepPoints;
using tarnvex::StopGapPoints;
using tarnvex::StopLoss;
using tarnvex::StopLossPoints;
using tarnvex::TakeProfit;
using tarnvex::TakeProfitPoints;
using tarnvex::TradeParamsLength;
using tarnvex::TrailAfterSteps;
using tarnvex::UseFibonacci;
using tarnvex::UseSafe;
using tarnvex::UseStealth;
using tarnvex::UseTrailing;
#else
enum {
  UseFibonacci = TarnvexUseFibonacci,
  UseTrailing = TarnvexUseTrailing,
  UseStealth = TarnvexUseStealth,
  UseSafe = TarnvexUseSafe,
  ModeFlagsLength = TarnvexModeFlagsLength,
  StepPoints = TarnvexStepPoints,
  TrailAfterSteps = TarnvexTrailAfterSteps,
  MaxLossPoints = TarnvexMaxLossPoints,
  TakeProfitPoints = TarnvexTakeProfitPoints,
  StopLossPoints = TarnvexStopLossPoints,
  StallExitHours = TarnvexStallExitHours,
  LossExitHours = TarnvexLossExitHours,
  LossExitPoints = TarnvexLossExitPoints,
  PointSize = TarnvexPointSize,
  StopGapPoints = TarnvexStopGapPoints,
  TradeParamsLength = TarnvexTradeParamsLength,
  OrderType = TarnvexOrderType,
  Bid = TarnvexBid,
  Ask = TarnvexAsk,
  OpenPrice = TarnvexOpenPrice,
  OpenTime = TarnvexOpenTime,
  TakeProfit = TarnvexTakeProfit,
  StopLoss = TarnvexStopLoss,
  ProfitPoints = TarnvexProfitPoints,
  OrderSnapshotLength = TarnvexOrderSnapshotLength,
  ActionNone = TarnvexActionNone,
  ActionModify = TarnvexActionModify,
  ActionClose = TarnvexActionClose
};
/* The same values as TarnvexNoPrice and TarnvexEpsilon: C has no way to
 * initialise one constant from another. */
static const double NoPrice = -1974.0204;
static const double Epsilon = 1e-8;
#endif
#endif

#endif /* TARNVEX_H */
