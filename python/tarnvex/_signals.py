"""From a researcher's boolean signals to the orders a replay takes."""

from __future__ import annotations

import numpy as np
import pandas as pd

_SIDES = ("buy", "sell")


def _signal(name, values):
    """A boolean Series on a DatetimeIndex in time order, as a numpy array."""
    if not isinstance(values, pd.Series):
        raise TypeError(f"{name}: a boolean Series is needed, not {type(values).__name__}")
    if not pd.api.types.is_bool_dtype(values.dtype):
        raise TypeError(f"{name}: a boolean Series is needed, not one of {values.dtype}")
    if values.isna().any():
        raise ValueError(f"{name}: row {int(np.flatnonzero(values.isna())[0]) + 1} holds no value "
                         f"(NA): a signal is True or False")
    if not isinstance(values.index, pd.DatetimeIndex):
        raise TypeError(f"{name}: the Series is indexed by the prices' times (a DatetimeIndex), "
                        f"not by a {type(values.index).__name__}")
    if not values.index.is_monotonic_increasing:
        raise ValueError(f"{name}: the index is not in time order")
    return values.to_numpy(dtype=bool)


def _aligned(name, values, index):
    if not values.index.equals(index):
        raise ValueError(f"{name}: its index is not the entries' index (give both on the prices' "
                         f"times)")


def orders_from_signals(entries, exits=None, *, side="buy", at="next"):
    """The orders of a signal: a DataFrame (time, type, close_time) that
    replay(), sweep() and walk_forward() take as orders.

    entries: a boolean Series on the prices' times. An order opens at each
    change of entries from False to True (a True on the first row counts):
    at the next time of the index (at="next", the default: a signal made
    from a bar's close trades on the next bar; a change on the last row
    makes no order) or at the same time (at="same").

    exits: a boolean Series on the same index, or None. An order closes at
    the time after the first exits True that follows its entry (on a later
    row than the change that opened it: an exit on the entry's own row does
    not close it); close_time is NaT when no such exit or no time after it
    comes, and the settings or the end of the data close the order. While
    an order is open, further entries are ignored, so orders never overlap.
    Without exits no order closes by a signal: each change opens one, and
    they may overlap (replay with max_open=1 to hold one at a time, as the
    settings close them).

    side: "buy", "sell", or a Series of them on the same index (the side of
    the entry's row)."""
    if not isinstance(at, str):
        raise TypeError(f"at: 'next' or 'same' is needed, not {type(at).__name__}")
    if at not in ("next", "same"):
        raise ValueError(f"at: {at!r} is neither 'next' nor 'same'")
    enter = _signal("entries", entries)
    index = entries.index
    leave = None
    if exits is not None:
        leave = _signal("exits", exits)
        _aligned("exits", exits, index)
    if isinstance(side, str):
        if side not in _SIDES:
            raise ValueError(f"side: {side!r} is neither 'buy' nor 'sell'")
        sides = None
    elif isinstance(side, pd.Series):
        _aligned("side", side, index)
        bad = ~side.isin(_SIDES).to_numpy()
        if bad.any():
            row = int(np.flatnonzero(bad)[0])
            raise ValueError(f"side: row {row + 1} is {side.iloc[row]!r}, neither 'buy' nor "
                             f"'sell'")
        sides = side.to_numpy(dtype=object)
    else:
        raise TypeError(f"side: 'buy', 'sell' or a Series of them is needed, not "
                        f"{type(side).__name__}")

    shift = 1 if at == "next" else 0
    rows = len(enter)
    # The rows where entries turns True.
    rising = np.flatnonzero(enter & ~np.concatenate(([False], enter[:-1])))
    if shift:
        rising = rising[rising + 1 < rows]
    if leave is None:
        chosen = rising
        closing = np.full(len(chosen), -1, dtype=np.int64)
    else:
        # One step per order, not per row: the first exit after the entry,
        # then the first change that opens at or after that close.
        exit_rows = np.flatnonzero(leave)
        chosen, closing = [], []
        at_change = 0
        while at_change < len(rising):
            entry = int(rising[at_change])
            chosen.append(entry)
            found = int(np.searchsorted(exit_rows, entry, side="right"))
            close = int(exit_rows[found]) + 1 if found < len(exit_rows) else rows
            if close >= rows:
                closing.append(-1)  # open to the end, as far as the signals say
                break
            closing.append(close)
            # The next order opens at its change's row + shift, no sooner
            # than this one closes.
            at_change = int(np.searchsorted(rising, close - shift, side="left"))
        chosen = np.asarray(chosen, dtype=np.int64)
        closing = np.asarray(closing, dtype=np.int64)

    times = index[chosen + shift]
    close_times = index[np.maximum(closing, 0)].where(closing >= 0)
    if sides is None:
        types = np.full(len(chosen), side, dtype=object)
    else:
        types = sides[chosen]
    return pd.DataFrame({"time": pd.Series(times), "type": pd.Series(types, dtype=object),
                         "close_time": pd.Series(close_times)})
