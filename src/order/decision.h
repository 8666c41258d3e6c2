// The answer of a decision, as the output triple carries it.
#pragma once

#include <cstdint>

#include "tarnvex.h"

namespace tarnvex {

struct Decision {
  std::int32_t action;
  double stopLoss;
  double takeProfit;
};

inline constexpr Decision kNoAction = {ActionNone, NoPrice, NoPrice};
inline constexpr Decision kClose = {ActionClose, NoPrice, NoPrice};

// A modification always carries both prices.
constexpr Decision Modify(double stopLoss, double takeProfit) {
  return {ActionModify, stopLoss, takeProfit};
}

// The output triple of StealthMode and ManageProfit. Written in two steps,
// as hosts are promised: the no-action answer first, before any input is
// read, then the decision over it, a close replacing the action code alone.
// A host whose outputs lie inside its input arrays thus gets the answer the
// inputs give once the no-action answer stands in them.
class Outputs {
 public:
  Outputs(std::int32_t* actionCode, double* newStopLoss, double* newTakeProfit)
      : actionCode_(actionCode), newStopLoss_(newStopLoss), newTakeProfit_(newTakeProfit) {
    *actionCode_ = ActionNone;
    *newStopLoss_ = NoPrice;
    *newTakeProfit_ = NoPrice;
  }

  void Answer(const Decision& decision) const {
    if (decision.action == ActionModify) {
      *actionCode_ = ActionModify;
      *newStopLoss_ = decision.stopLoss;
      *newTakeProfit_ = decision.takeProfit;
    } else if (decision.action == ActionClose) {
      *actionCode_ = ActionClose;
    }
  }

 private:
  std::int32_t* actionCode_;
  double* newStopLoss_;
  double* newTakeProfit_;
};

}  // namespace tarnvex
