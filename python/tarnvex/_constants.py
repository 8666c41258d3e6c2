"""The names and constants of the library's header, and the settings and paths
of a replay."""

from __future__ import annotations

# The slots of the three arrays, by their names in the library's header.
SNAPSHOT_SLOTS = (None, "OrderType", "Bid", "Ask", "OpenPrice", "OpenTime", "TakeProfit",
                  "StopLoss", "ProfitPoints")
FLAG_SLOTS = ("UseFibonacci", "UseTrailing", "UseStealth", "UseSafe")
PARAM_SLOTS = ("StepPoints", "TrailAfterSteps", "MaxLossPoints", "TakeProfitPoints",
               "StopLossPoints", "StallExitHours", "LossExitHours", "LossExitPoints", None,
               "PointSize", "StopGapPoints")
# Every setting a replay takes, switches first.
SETTINGS = FLAG_SLOTS + tuple(name for name in PARAM_SLOTS if name is not None)
PATHS = ("ohlc", "olhc", "pessimistic", "optimistic", "close")

ACTION_NONE = -19740204
ACTION_MODIFY = -1
ACTION_CLOSE = -2
NO_PRICE = -1974.0204
EPSILON = 1e-8
