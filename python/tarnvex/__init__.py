"""Tarnvex in Python: the library's six trade-management decisions over
numpy arrays, and the replay engine that plays recorded prices through them
as a host script would, with its results as pandas objects.

Every answer of the exports is the built shared library's own, bit for bit,
and every figure of a replay is the command line's (tarnvex-replay) for the
same run: the same engine gives both. Long runs release the GIL and stop on
Ctrl-C.
"""

from __future__ import annotations

from . import _tarnvex
from ._errors import InputError, UsageError
from ._constants import (ACTION_CLOSE, ACTION_MODIFY, ACTION_NONE, EPSILON, FLAG_SLOTS, NO_PRICE,
                         PARAM_SLOTS, PATHS, SETTINGS, SNAPSHOT_SLOTS, Action)
from ._exports import calc_profit, is_safe, manage_profit, order_price, safe_mode, stealth_mode
from ._results import Result, WalkForward
from ._prices import read_prices
from ._sweeps import Sweep
from ._runs import inspect, replay, sweep, walk_forward
from ._signals import orders_from_signals

__version__ = _tarnvex.__version__

__all__ = [
    "InputError",
    "UsageError",
    "order_price",
    "calc_profit",
    "is_safe",
    "manage_profit",
    "stealth_mode",
    "safe_mode",
    "replay",
    "sweep",
    "walk_forward",
    "inspect",
    "read_prices",
    "orders_from_signals",
    "Result",
    "WalkForward",
    "Sweep",
    "SNAPSHOT_SLOTS",
    "FLAG_SLOTS",
    "PARAM_SLOTS",
    "SETTINGS",
    "PATHS",
    "Action",
    "ACTION_NONE",
    "ACTION_MODIFY",
    "ACTION_CLOSE",
    "NO_PRICE",
    "EPSILON",
]
