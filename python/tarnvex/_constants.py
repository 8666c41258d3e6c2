"""The names and constants of the library's header, and the settings and paths
of a replay: the compiled module's, read from the header and the library."""

from __future__ import annotations

import enum

from ._tarnvex import (ACTION_CLOSE, ACTION_MODIFY, ACTION_NONE, EPSILON, FLAG_SLOTS, NO_PRICE,
                       PARAM_SLOTS, PATHS, SETTINGS, SNAPSHOT_SLOTS)



class Action(enum.IntEnum):
    """What manage_profit, stealth_mode and safe_mode answer: the header's
    codes, which the arrays they return hold (action == Action.CLOSE)."""
    NONE = ACTION_NONE
    MODIFY = ACTION_MODIFY
    CLOSE = ACTION_CLOSE


__all__ = ["Action", "SNAPSHOT_SLOTS", "FLAG_SLOTS", "PARAM_SLOTS", "SETTINGS", "PATHS", "ACTION_NONE",
           "ACTION_MODIFY", "ACTION_CLOSE", "NO_PRICE", "EPSILON"]
