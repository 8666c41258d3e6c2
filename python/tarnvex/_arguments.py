"""A run's keyword arguments as the request the module takes."""

from __future__ import annotations

import os

import numpy as np
import pandas as pd

from ._constants import PATHS
from ._errors import InputError, UsageError


_PRICE_COLUMNS = ("bid", "ask", "price", "open", "high", "low", "close", "spread", "ask_open",
                  "ask_high", "ask_low", "ask_close")


def _nanoseconds(index, what):
    """A DatetimeIndex as int64 nanoseconds since 1970 UTC (naive times are
    UTC), without a copy where pandas holds them so."""
    if not isinstance(index, pd.DatetimeIndex):
        raise TypeError(f"{what}: a DatetimeIndex of the prices' times is needed, not "
                        f"{type(index).__name__}")
    times = index.asi8
    if index.hasnans:
        row = int(np.flatnonzero(index.isna())[0]) + 1
        raise InputError(f"{what}:{row}:1: the time is missing (NaT)", what, row, 1,
                         "the time is missing (NaT)")
    return times


def _prices(prices, name):
    if isinstance(prices, (str, os.PathLike)):
        return {"path": os.fspath(prices)}
    if not isinstance(prices, pd.DataFrame):
        raise TypeError("prices: a path or a pandas DataFrame is needed, not "
                        f"{type(prices).__name__}")
    name = name or "DataFrame"
    columns = {"time": _nanoseconds(prices.index, name)}
    given = {str(column).lower().replace(" ", "_"): column for column in prices.columns}
    for key in _PRICE_COLUMNS:
        if key in given:
            column = prices[given[key]]
            if not pd.api.types.is_numeric_dtype(column.dtype):
                raise TypeError(f"prices: the column {given[key]!r} holds {column.dtype}, not "
                                "numbers")
            columns[key] = np.ascontiguousarray(column.to_numpy(dtype=np.float64))
    return {"columns": columns, "name": name}


def _settings(settings):
    if isinstance(settings, (str, os.PathLike)):
        return {"settings_file": os.fspath(settings)}
    if isinstance(settings, dict):
        values = {}
        for key, value in settings.items():
            if isinstance(value, (bool, np.bool_)):
                value = 1.0 if value else 0.0
            if not isinstance(value, (int, float, np.integer, np.floating)):
                raise TypeError(f"settings: {key} takes a number, not {type(value).__name__}")
            values[str(key)] = float(value)
        return {"settings": values}
    raise TypeError("settings: a dict of the settings by name or a TOML path is needed, not "
                    f"{type(settings).__name__}")


def _orders(orders, open):
    if open is not None:
        if orders is not None:
            raise UsageError("orders and open: give one of them")
        if open not in ("buy", "sell"):
            raise UsageError(f"open: {open!r} is neither 'buy' nor 'sell'")
        return {"open": open}
    if orders is None:
        raise UsageError("say which orders to open: orders=... or open='buy' or 'sell'")
    if isinstance(orders, (str, os.PathLike)):
        return {"orders_file": os.fspath(orders)}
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
    else:
        try:
            times, sides = zip(*orders) if len(orders) else ((), ())
        except (TypeError, ValueError):
            raise TypeError("orders: a DataFrame, a path or a list of (time, 'buy'|'sell') is "
                            "needed") from None
    stamps = pd.to_datetime(list(times), utc=True)
    if stamps.hasnans:
        raise ValueError(f"orders: row {int(np.flatnonzero(stamps.isna())[0]) + 1}: no time")
    types = []
    for row, value in enumerate(sides, start=1):
        text = str(value).lower()
        if text not in ("buy", "sell"):
            raise UsageError(f"orders: row {row}: the type {value!r} is neither buy nor sell")
        types.append(0 if text == "buy" else 1)
    return {"order_times": np.ascontiguousarray(stamps.asi8, dtype=np.int64),
            "order_types": np.asarray(types, dtype=np.int32)}


def _paths(path):
    if path is None:
        return []
    if isinstance(path, str):
        return list(PATHS) if path == "all" else [path]
    return [str(p) for p in path]


def _number(name, value):
    if value is None:
        return None
    if isinstance(value, bool) or not isinstance(value, (int, float, np.integer, np.floating)):
        raise TypeError(f"{name}: a number is needed, not {type(value).__name__}")
    return float(value)


def _text(name, value):
    if value is None:
        return None
    if not isinstance(value, str):
        raise TypeError(f"{name}: a string is needed, not {type(value).__name__}")
    return value


def _spec(prices, settings, orders, open, path, spread, min_stop_distance, slippage, commission,
          point_value, currency, columns, time_format, time_unit, timezone, utc_offset,
          skip_bad_rows, jobs, name):
    if isinstance(jobs, bool) or not isinstance(jobs, (int, np.integer)):
        raise TypeError(f"jobs: a whole number is needed, not {type(jobs).__name__}")
    spec = {}
    spec.update(_prices(prices, name))
    spec.update(_settings(settings))
    spec.update(_orders(orders, open))
    if isinstance(columns, str):
        columns = columns.split(",")
    spec.update({
        "paths": _paths(path),
        "spread": _number("spread", spread),
        "min_stop_distance": _number("min_stop_distance", min_stop_distance),
        "slippage": _number("slippage", slippage) or 0.0,
        "commission": _number("commission", commission) or 0.0,
        "point_value": _number("point_value", point_value),
        "currency": _text("currency", currency) or "",
        "layout_columns": list(columns) if columns is not None else [],
        "time_format": _text("time_format", time_format) or "",
        "time_unit": _text("time_unit", time_unit) or "",
        "timezone": _text("timezone", timezone) or "",
        "utc_offset": _text("utc_offset", utc_offset) or "",
        "skip_bad_rows": bool(skip_bad_rows),
        "jobs": int(jobs),
    })
    return spec


def _grid(grid):
    """{name: values} as the swept axes: NAME=V1,V2,... with each value
    written so that it reads back as the same double."""
    if not isinstance(grid, dict) or not grid:
        raise TypeError("grid: a dict of the swept settings and their values is needed")
    axes = []
    for key, values in grid.items():
        if isinstance(values, (int, float, np.integer, np.floating)):
            values = [values]
        texts = []
        for value in values:
            if isinstance(value, (bool, np.bool_)):
                value = int(value)
            if not isinstance(value, (int, float, np.integer, np.floating)):
                raise TypeError(f"grid: {key} takes numbers, not {type(value).__name__}")
            texts.append(repr(float(value)))
        if not texts:
            raise UsageError(f"grid: {key} has no values")
        axes.append(f"{key}={','.join(texts)}")
    return axes


def _ranking(spec, rank_by, min_orders, neighbours, search, budget, seed):
    if search not in ("grid", "random"):
        raise UsageError(f"search: {search!r} is none of 'grid', 'random'")
    if search == "grid" and budget is not None:
        raise UsageError("budget draws combinations at random: give search='random'")
    if search == "random":
        if budget is None:
            raise UsageError("search='random' draws budget combinations: give the budget")
        if isinstance(budget, bool) or not isinstance(budget, (int, np.integer)) or budget < 1:
            raise UsageError(f"budget: {budget!r}: give 1 to 1000000 combinations")
        if isinstance(seed, bool) or not isinstance(seed, (int, np.integer)) or \
                not 0 <= seed < 2 ** 64:
            raise UsageError(f"seed: {seed!r}: give a whole number from 0 to 2**64 - 1")
    spec.update({"rank_by": rank_by, "min_orders": int(min_orders),
                 "neighbours": bool(neighbours), "search": search,
                 "budget": int(budget) if budget is not None else None, "seed": int(seed)})
