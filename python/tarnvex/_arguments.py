"""A run's keyword arguments as the request the module takes.

Each argument is checked for its Python type here (TypeError) and handed to
the library's option table by id as text ("spread", "2.5"); the library
checks every value as it checks the command line's, so that both accept
and refuse the same values, and names the argument in its UsageError."""

from __future__ import annotations

import datetime
import os
import re

import numpy as np
import pandas as pd

from ._constants import PATHS
from ._errors import InputError, UsageError


_PRICE_COLUMNS = ("bid", "ask", "price", "open", "high", "low", "close", "spread", "ask_open",
                  "ask_high", "ask_low", "ask_close")


def _is_whole(value):
    return isinstance(value, (int, np.integer)) and not isinstance(value, (bool, np.bool_))


def _is_number(value):
    return isinstance(value, (int, float, np.integer, np.floating)) and \
        not isinstance(value, (bool, np.bool_))


def _number(name, value):
    """A number as the text the library reads back as the same double."""
    if value is None:
        return None
    if not _is_number(value):
        raise TypeError(f"{name}: a number is needed, not {type(value).__name__}")
    return str(int(value)) if _is_whole(value) else repr(float(value))


def _whole(name, value):
    if value is None:
        return None
    if not _is_whole(value):
        raise TypeError(f"{name}: a whole number is needed, not {type(value).__name__}")
    return str(int(value))


def _switch(name, value):
    if not isinstance(value, (bool, np.bool_)):
        raise TypeError(f"{name}: True or False is needed, not {type(value).__name__}")
    return "true" if value else "false"


def _text(name, value):
    if value is None:
        return None
    if not isinstance(value, str):
        raise TypeError(f"{name}: a string is needed, not {type(value).__name__}")
    return value


class _Options:
    """The options given, by id, as the library's builder takes them."""

    def __init__(self):
        self.items = []

    def add(self, option, text):
        if text is not None:
            self.items.append((option, text))


def _columns(columns):
    if columns is None or isinstance(columns, str):
        return columns
    if not isinstance(columns, (list, tuple)):
        raise TypeError(f"columns: a list of names is needed, not {type(columns).__name__}")
    for name in columns:
        if not isinstance(name, str):
            raise TypeError(f"columns: every name is a string ('-' skips a column), not "
                            f"{type(name).__name__}")
        if "," in name:
            raise ValueError(f"columns: the name {name!r} holds a comma")
    return ",".join(columns)


def _layout(options, columns=None, time_format=None, time_unit=None, timezone=None,
            utc_offset=None, skip_rows=None, decimal_comma=False, skip_bad_rows=False):
    options.add("columns", _columns(columns))
    options.add("time-format", _text("time_format", time_format))
    options.add("time-unit", _text("time_unit", time_unit))
    options.add("timezone", _text("timezone", timezone))
    options.add("utc-offset", _text("utc_offset", utc_offset))
    options.add("skip-rows", _whole("skip_rows", skip_rows))
    if _switch("decimal_comma", decimal_comma) == "true":
        options.add("decimal-comma", "true")
    if _switch("skip_bad_rows", skip_bad_rows) == "true":
        options.add("skip-bad-rows", "true")


def _nanoseconds(index, what, local):
    """A DatetimeIndex as int64 nanoseconds since 1970 (naive times are UTC,
    or the local times of timezone= or utc_offset= when one is given),
    without a copy where pandas holds them so."""
    if not isinstance(index, pd.DatetimeIndex):
        raise TypeError(f"{what}: a DatetimeIndex of the prices' times is needed, not "
                        f"{type(index).__name__}")
    if local and index.tz is not None:
        raise UsageError(f"{local}: the times of the index carry their zone ({index.tz}) "
                         "already; give naive local times, or leave it out", local, str(index.tz))
    times = index.asi8
    if index.hasnans:
        row = int(np.flatnonzero(index.isna())[0]) + 1
        raise InputError(f"{what}:{row}:1: the time is missing (NaT)", what, row, 1,
                         "the time is missing (NaT)")
    return times


def _prices(prices, name, local):
    if isinstance(prices, (str, os.PathLike)):
        return {"path": os.fspath(prices)}
    if not isinstance(prices, pd.DataFrame):
        raise TypeError("prices: a path or a pandas DataFrame is needed, not "
                        f"{type(prices).__name__}")
    name = _text("name", name) or "DataFrame"
    columns = {"time": np.ascontiguousarray(_nanoseconds(prices.index, name, local),
                                            dtype=np.int64)}
    given = {str(column).lower().replace(" ", "_"): column for column in prices.columns}
    for key in _PRICE_COLUMNS:
        if key in given:
            column = prices[given[key]]
            if pd.api.types.is_bool_dtype(column.dtype) or \
                    not pd.api.types.is_numeric_dtype(column.dtype):
                raise TypeError(f"prices: the column {given[key]!r} holds {column.dtype}, not "
                                "numbers")
            columns[key] = np.ascontiguousarray(column.to_numpy(dtype=np.float64))
    return {"columns": columns, "name": name}


def _setting(key, value):
    if not isinstance(key, str):
        raise TypeError(f"settings: the names are strings, not {type(key).__name__}")
    if isinstance(value, (bool, np.bool_)):
        return "1" if value else "0"
    if not _is_number(value):
        raise TypeError(f"settings: {key} takes a number, not {type(value).__name__}")
    return _number("settings", value)


def _settings(options, settings):
    if isinstance(settings, (str, os.PathLike)):
        options.add("settings", os.fspath(settings))
        return {}
    if isinstance(settings, dict):
        return {"settings": {key: _setting(key, value) for key, value in settings.items()}}
    raise TypeError("settings: a dict of the settings by name or a TOML path is needed, not "
                    f"{type(settings).__name__}")


def _orders(options, orders, open):
    options.add("open", _text("open", open))
    if orders is None:
        return {}
    if isinstance(orders, (str, os.PathLike)):
        options.add("orders", os.fspath(orders))
        return {}
    if isinstance(orders, pd.DataFrame):
        frame = orders
        if "time" in frame.columns:
            times = frame["time"]
        elif isinstance(frame.index, pd.DatetimeIndex):
            times = frame.index.to_series()
        else:
            raise ValueError("orders: a column 'time' (or a DatetimeIndex) is needed")
        side = next((c for c in ("type", "side") if c in frame.columns), None)
        if side is None:
            raise ValueError("orders: a column 'type' (buy or sell) is needed")
        times, sides = list(times), list(frame[side])
        closes = list(frame["close_time"]) if "close_time" in frame.columns else None
    else:
        try:
            rows = [tuple(row) for row in orders]
            if any(len(row) not in (2, 3) for row in rows):
                raise ValueError
        except (TypeError, ValueError):
            raise TypeError("orders: a DataFrame, a path or a list of (time, 'buy'|'sell') or "
                            "(time, 'buy'|'sell', close_time) is needed") from None
        times = [row[0] for row in rows]
        sides = [row[1] for row in rows]
        closes = [row[2] if len(row) == 3 else None for row in rows] \
            if any(len(row) == 3 for row in rows) else None
    try:
        stamps = pd.to_datetime(list(times), utc=True)
    except (OverflowError, pd.errors.OutOfBoundsDatetime) as error:
        raise UsageError(f"orders: a time outside SafeMode's 32-bit clock ({error})",
                         "orders") from None
    if stamps.hasnans:
        raise ValueError(f"orders: row {int(np.flatnonzero(stamps.isna())[0]) + 1}: no time")
    types = []
    for row, value in enumerate(sides, start=1):
        text = str(value).lower()
        if text not in ("buy", "sell"):
            raise UsageError(f"orders: row {row}: the type {value!r} is neither buy nor sell",
                             "orders", str(value))
        types.append(0 if text == "buy" else 1)
    request = {"order_times": np.ascontiguousarray(stamps.asi8, dtype=np.int64),
               "order_types": np.asarray(types, dtype=np.int32)}
    if closes is not None:
        # A missing close time (None, NaT, NaN) is none; the library checks
        # that each lies within the clock and not before its order.
        try:
            ends = pd.to_datetime(pd.Series(closes, dtype=object), utc=True)
        except (OverflowError, pd.errors.OutOfBoundsDatetime) as error:
            raise UsageError(f"orders: a close time outside SafeMode's 32-bit clock ({error})",
                             "orders") from None
        except (TypeError, ValueError) as error:
            raise ValueError(f"orders: a close time that is no time ({error})") from None
        request["order_close_times"] = np.ascontiguousarray(
            ends.dt.tz_convert("UTC").dt.tz_localize(None).to_numpy("datetime64[ns]")
            .view(np.int64))
    return request


def _duration(name, value):
    """A length of time as the library reads it: "90m", "4h", "2d" as they
    are, a Timedelta or datetime.timedelta as its whole seconds."""
    if value is None or isinstance(value, str):
        return value
    if isinstance(value, (pd.Timedelta, datetime.timedelta, np.timedelta64)):
        span = pd.Timedelta(value)
        if span is pd.NaT:
            raise ValueError(f"{name}: NaT is no length of time")
        seconds, rest = divmod(span.value, 1_000_000_000)
        if rest != 0 or seconds <= 0:
            raise ValueError(f"{name}: {span} is not a whole number of seconds above 0")
        return f"{seconds}s"
    raise TypeError(f"{name}: a string such as '4h' or a Timedelta is needed, not "
                    f"{type(value).__name__}")


def _paths(path):
    if path is None:
        return []
    if isinstance(path, str):
        return list(PATHS) if path == "all" else [path]
    if not isinstance(path, (list, tuple)):
        raise TypeError(f"path: a path's name or a list of them is needed, not "
                        f"{type(path).__name__}")
    for name in path:
        if not isinstance(name, str):
            raise TypeError(f"path: the names are strings, not {type(name).__name__}")
    return list(path)


def _request(prices, settings, orders, open, path, spread, min_stop_distance, slippage,
             commission, point_value, currency, columns, time_format, time_unit, timezone,
             utc_offset, skip_bad_rows, jobs, name, skip_rows=None, decimal_comma=False,
             max_hold=None, max_open=None, balance=None, periods_per_year=None):
    options = _Options()
    local = "timezone" if timezone is not None else "utc_offset" if utc_offset is not None \
        else None
    request = {}
    request.update(_prices(prices, name, local))
    _layout(options, columns, time_format, time_unit, timezone, utc_offset, skip_rows,
            decimal_comma, skip_bad_rows)
    request.update(_settings(options, settings))
    request.update(_orders(options, orders, open))
    options.add("max-hold", _duration("max_hold", max_hold))
    options.add("max-open", _whole("max_open", max_open))
    options.add("spread", _number("spread", spread))
    options.add("min-stop-distance", _number("min_stop_distance", min_stop_distance))
    if slippage != 0:
        options.add("slippage", _number("slippage", slippage))
    if commission != 0:
        options.add("commission", _number("commission", commission))
    options.add("point-value", _number("point_value", point_value))
    options.add("currency", _text("currency", currency))
    options.add("balance", _number("balance", balance))
    options.add("periods-per-year", _number("periods_per_year", periods_per_year))
    options.add("jobs", _whole("jobs", jobs))
    request.update({
        "options": options.items,
        "paths": _paths(path),
        # What a Result shows money in.
        "point_value": float(point_value) if point_value is not None else None,
    })
    return request


def _grid(request, grid):
    """{name: values} as the swept axes: NAME=V1,V2,... with each value
    written so that it reads back as the same double."""
    if not isinstance(grid, dict) or not grid:
        raise TypeError("grid: a dict of the swept settings and their values is needed")
    for key, values in grid.items():
        if not isinstance(key, str):
            raise TypeError(f"grid: the names are strings, not {type(key).__name__}")
        if isinstance(values, (int, float, np.integer, np.floating)):
            values = [values]
        texts = []
        for value in values:
            if isinstance(value, (bool, np.bool_)):
                value = int(value)
            if not _is_number(value):
                raise TypeError(f"grid: {key} takes numbers, not {type(value).__name__}")
            texts.append(repr(float(value)))
        request["options"].append(("sweep", f"{key}={','.join(texts)}"))


def _ranking(request, rank_by, min_orders, neighbours, search, budget, seed):
    options = _Options()
    options.add("rank-by", _text("rank_by", rank_by))
    if _whole("min_orders", min_orders) != "0":
        options.add("min-orders", _whole("min_orders", min_orders))
    if _switch("neighbours", neighbours) == "true":
        options.add("neighbours", "true")
    options.add("search", _text("search", search))
    options.add("budget", _whole("budget", budget))
    # The seed counts only for a random search; another one for a grid is
    # refused, as the command line refuses it.
    if search == "random" or _whole("seed", seed) != "1":
        options.add("seed", _whole("seed", seed))
    request["options"].extend(options.items)


_ENGINE_WINDOW = re.compile(r"[0-9]+[dwm]")


def _window(name, value):
    """A window as the engine's "90d", "12w", "6m": given so, or as pandas
    gives a length ("90D", "12W", a Timedelta, pd.DateOffset(months=3)).
    The engine's windows are whole days, weeks or calendar months from the
    first day; a length that is none of them is refused, never rounded."""
    if isinstance(value, str):
        if _ENGINE_WINDOW.fullmatch(value):
            return value
        try:
            value = pd.tseries.frequencies.to_offset(value)
        except ValueError:
            return value  # the engine says what a window is
    if isinstance(value, (datetime.timedelta, np.timedelta64)):
        value = pd.Timedelta(value)
    if isinstance(value, pd.DateOffset) and not isinstance(value, pd.offsets.Tick):
        kwds = getattr(value, "kwds", {})
        if type(value) is pd.DateOffset and set(kwds) == {"months"} and value.n == 1:
            return f"{kwds['months']}m"
        if isinstance(value, pd.offsets.Week):
            return f"{value.n}w"
        raise UsageError(f"{name}={value.freqstr!r}: not a length the windows take (whole days, "
                         f"weeks, or calendar months from the first day, as \"3m\" or "
                         f"pd.DateOffset(months=3)); pandas' month offsets are anchored to the "
                         f"month's end or start, and a month has no fixed length", name,
                         value.freqstr)
    if isinstance(value, pd.offsets.Tick):
        value = pd.Timedelta(value)
    if isinstance(value, pd.Timedelta):
        days, rest = divmod(value, pd.Timedelta(days=1))
        if rest or value is pd.NaT:
            raise UsageError(f"{name}={str(value)!r}: the windows are whole days, not a part of "
                             f"one", name, str(value))
        return f"{days}d"
    return _text(name, value)


def _windows(request, train, test, step, anchored):
    windows = f"{_window('train', train)}:{_window('test', test)}"
    if step is not None:
        windows += f":{_window('step', step)}"
    request["options"].append(("walk-forward", windows))
    if _switch("anchored", anchored) == "true":
        request["options"].append(("anchored", "true"))


def _inspect_request(prices, columns, time_format, time_unit, timezone, utc_offset, skip_rows,
                     decimal_comma, skip_bad_rows, point_size, jobs, name=None):
    if not isinstance(prices, (str, os.PathLike, pd.DataFrame)):
        raise TypeError(f"path: a price file's path or a DataFrame of prices is needed, not "
                        f"{type(prices).__name__}")
    options = _Options()
    _layout(options, columns, time_format, time_unit, timezone, utc_offset, skip_rows,
            decimal_comma, skip_bad_rows)
    options.add("jobs", _whole("jobs", jobs))
    local = "timezone" if timezone is not None else "utc_offset" if utc_offset is not None \
        else None
    request = {"inspect": True, "options": options.items}
    request.update(_prices(prices, name, local))
    if point_size is not None:
        request["settings"] = {"PointSize": _number("point_size", point_size)}
    return request


def _frame_columns(frame):
    """The names of a DataFrame's index and columns, and what replay takes
    each for: the index the time, a column by its name, others ignored."""
    keys = [str(column).lower().replace(" ", "_") for column in frame.columns]
    # Of two columns of one name (Bid and bid) replay takes the last.
    last = {key: at for at, key in enumerate(keys)}
    names = [str(frame.index.name) if frame.index.name is not None else "index"]
    names += [str(column) for column in frame.columns]
    roles = ["time"] + [key if key in _PRICE_COLUMNS and last[key] == at else "ignored"
                        for at, key in enumerate(keys)]
    return names, roles
