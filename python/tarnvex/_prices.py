"""read_prices: a price file as the engine reads it, as a DataFrame."""

from __future__ import annotations

import errno
import os

import pandas as pd

from . import _tarnvex
from ._arguments import _inspect_request


def read_prices(path, *, columns=None, time_format=None, time_unit=None, timezone=None,
                utc_offset=None, skip_rows=None, decimal_comma=False, skip_bad_rows=False,
                jobs=0):
    """Reads a price file with the engine's own reader: every layout it
    detects, .gz and .zst, a file that runs newest first put in time order,
    the same checks and InputErrors as a replay, the layout options as
    replay() takes them. Gives a DataFrame indexed by the times in UTC to
    the nanosecond (datetime64[ns, UTC], named "time") with the columns
    replay() takes: bid and ask (ticks), price (trades), or open, high,
    low, close with spread or ask_open, ask_high, ask_low, ask_close;
    float64, each the double nearest its text. replay(read_prices(p), ...)
    gives every figure of replay(p, ...). With skip_bad_rows the frame's
    attrs say how many rows were left out ("skipped_rows") and the first of
    them ("skipped_first")."""
    request = _inspect_request(path, columns, time_format, time_unit, timezone, utc_offset,
                               skip_rows, decimal_comma, skip_bad_rows, None, jobs)
    given = request["path"]
    if given != "-" and not os.path.exists(given):
        raise FileNotFoundError(errno.ENOENT, os.strerror(errno.ENOENT), given)
    table = _tarnvex._read_prices(request)
    # The module's buffers, without a copy: the times as a UTC index, the
    # prices, column after column, as the frame's one block.
    times = pd.arrays.DatetimeArray(table["time"].view("M8[ns]"),
                                    dtype=pd.DatetimeTZDtype(tz="UTC"), copy=False)
    index = pd.DatetimeIndex(times, name="time", copy=False)
    frame = pd.DataFrame(table["values"], index=index, columns=table["names"], copy=False)
    if "skipped_rows" in table:
        frame.attrs["skipped_rows"] = table["skipped_rows"]
        frame.attrs["skipped_first"] = table["skipped_first"]
    return frame
