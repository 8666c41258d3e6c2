// The script's switches and settings: typed views of ModeFlags and
// TradeParams, made once at the export.
#pragma once

#include <cstdint>

#include "tarnvex.h"

namespace tarnvex {

// Each switch is on for any value but 0, negative ones included.
class Modes {
 public:
  explicit constexpr Modes(const std::int32_t* modeFlags) : flags_(modeFlags) {}

  [[nodiscard]] constexpr bool UseFibonacci() const { return flags_[TarnvexUseFibonacci] != 0; }
  [[nodiscard]] constexpr bool UseTrailing() const { return flags_[TarnvexUseTrailing] != 0; }
  [[nodiscard]] constexpr bool UseStealth() const { return flags_[TarnvexUseStealth] != 0; }
  [[nodiscard]] constexpr bool UseSafe() const { return flags_[TarnvexUseSafe] != 0; }

 private:
  const std::int32_t* flags_;
};

// Distances in points, ages in hours; TradeParams[8] is never read.
class Settings {
 public:
  explicit constexpr Settings(const double* tradeParams) : slots_(tradeParams) {}

  [[nodiscard]] constexpr double StepPoints() const { return slots_[TarnvexStepPoints]; }
  [[nodiscard]] constexpr double TrailAfterSteps() const { return slots_[TarnvexTrailAfterSteps]; }
  [[nodiscard]] constexpr double MaxLossPoints() const { return slots_[TarnvexMaxLossPoints]; }
  [[nodiscard]] constexpr double TakeProfitPoints() const {
    return slots_[TarnvexTakeProfitPoints];
  }
  [[nodiscard]] constexpr double StopLossPoints() const { return slots_[TarnvexStopLossPoints]; }
  [[nodiscard]] constexpr double StallExitHours() const { return slots_[TarnvexStallExitHours]; }
  [[nodiscard]] constexpr double LossExitHours() const { return slots_[TarnvexLossExitHours]; }
  [[nodiscard]] constexpr double LossExitPoints() const { return slots_[TarnvexLossExitPoints]; }
  [[nodiscard]] constexpr double PointSize() const { return slots_[TarnvexPointSize]; }
  [[nodiscard]] constexpr double StopGapPoints() const { return slots_[TarnvexStopGapPoints]; }

 private:
  const double* slots_;
};

}  // namespace tarnvex
