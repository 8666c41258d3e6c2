"""The six exports over numpy arrays: each row is one call of the built
shared library's export."""

from __future__ import annotations

import numpy as np
import pandas as pd

from . import _tarnvex
from ._constants import FLAG_SLOTS, PARAM_SLOTS, SNAPSHOT_SLOTS


def _slots(frame, names, what):
    """A DataFrame as the (N, len(names)) array of its slots, by name; a slot
    the library never reads (None) is 0."""
    out = np.zeros((len(frame), len(names)), dtype=np.float64)
    for i, name in enumerate(names):
        if name is None:
            continue
        if name not in frame.columns:
            raise ValueError(f"{what}: the DataFrame has no column {name!r}")
        out[:, i] = frame[name].to_numpy(dtype=np.float64)
    return out


def _snapshots(snapshots):
    if isinstance(snapshots, pd.DataFrame):
        return _slots(snapshots, SNAPSHOT_SLOTS, "snapshots")
    return snapshots


def _params(params):
    if isinstance(params, pd.DataFrame):
        return _slots(params, PARAM_SLOTS, "params")
    return params


def _flags(flags):
    """Switches as whole numbers: a DataFrame's, or an array (or list) of
    floats that hold whole numbers; 1.7, NaN or a number beyond 32 bits is
    refused by its place, as the array form refuses a wide integer."""
    if isinstance(flags, pd.DataFrame):
        values = _slots(flags, FLAG_SLOTS, "flags")
    elif isinstance(flags, (np.ndarray, list, tuple)):
        values = np.asarray(flags)
        if values.dtype.kind != "f" or values.ndim not in (1, 2) or \
                values.shape[-1] != len(FLAG_SLOTS):
            return flags  # the module says what is wrong, or takes it as it is
    else:
        return flags
    bad = ~(np.isfinite(values) & (values == np.floor(values)) & (values >= -2 ** 31) &
            (values <= 2 ** 31 - 1))
    if bad.any():
        place = [int(i) for i in np.argwhere(bad)[0]]
        slot = place[-1]
        row = f" of row {place[0] + 1}" if values.ndim == 2 else ""
        raise ValueError(f"flags: {FLAG_SLOTS[slot]}{row} is {values[tuple(place)]!r}, "
                         f"not a whole number that fits 32 bits")
    return values.astype(np.int64)


def order_price(snapshots):
    """OrderPrice of each snapshot, an (N, 9) float64 array (or a DataFrame
    with the slot names as columns): the exit price, Bid for a buy and Ask
    for a sell. Returns an (N,) float64 array."""
    return _tarnvex.order_price(_snapshots(snapshots))


def calc_profit(params, snapshots):
    """CalcProfit of each snapshot: its profit in points. params is (11,)
    for every row or (N, 11). Returns an (N,) float64 array."""
    return _tarnvex.calc_profit(_params(params), _snapshots(snapshots))


def is_safe(snapshots):
    """IsSafe of each snapshot: 1 when its stop loss locks in a profit, else
    0. Returns an (N,) int32 array."""
    return _tarnvex.is_safe(_snapshots(snapshots))


def manage_profit(flags, params, snapshots):
    """ManageProfit of each snapshot. flags is (4,) or (N, 4) int32, params
    (11,) or (N, 11). Returns (action, new_stop_loss, new_take_profit), three
    (N,) arrays: ACTION_NONE with NO_PRICE, or ACTION_MODIFY with both."""
    return _tarnvex.manage_profit(_flags(flags), _params(params), _snapshots(snapshots))


def stealth_mode(flags, params, snapshots):
    """StealthMode of each snapshot: (action, new_stop_loss,
    new_take_profit), three (N,) arrays."""
    return _tarnvex.stealth_mode(_flags(flags), _params(params), _snapshots(snapshots))


def safe_mode(flags, params, snapshots, current_time):
    """SafeMode of each snapshot at current_time (whole seconds on the host's
    clock, one for all or (N,)): ACTION_CLOSE or ACTION_NONE, an (N,) int32
    array."""
    return _tarnvex.safe_mode(_flags(flags), _params(params), _snapshots(snapshots),
                              current_time)
