"""Tarnvex in Python: the library's six trade-management decisions over
numpy arrays, and the replay engine that plays recorded prices through them
as a host script would, with its results as pandas objects.

Every answer of the exports is the built shared library's own, bit for bit,
and every figure of a replay is the command line's (tarnvex-replay) for the
same run: the same engine gives both. Long runs release the GIL and stop on
Ctrl-C.
"""

from __future__ import annotations

import io
import json
import os
import tempfile

import numpy as np
import pandas as pd

from . import _tarnvex
from ._errors import InputError, UsageError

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
    "Result",
    "WalkForward",
    "SNAPSHOT_SLOTS",
    "FLAG_SLOTS",
    "PARAM_SLOTS",
    "SETTINGS",
    "PATHS",
    "ACTION_NONE",
    "ACTION_MODIFY",
    "ACTION_CLOSE",
    "NO_PRICE",
    "EPSILON",
]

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


# ---- The six exports ---------------------------------------------------------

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
    if isinstance(flags, pd.DataFrame):
        return _slots(flags, FLAG_SLOTS, "flags").astype(np.int32)
    return flags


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


# ---- The arguments of a run --------------------------------------------------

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


# ---- Results -----------------------------------------------------------------

def _number_of(value):
    """A figure of the JSON: "inf" and "-inf" are the infinities, null none."""
    if value == "inf":
        return float("inf")
    if value == "-inf":
        return float("-inf")
    return value


def _times(seconds):
    return pd.to_datetime(np.round(np.asarray(seconds, dtype=np.float64) * 1e3).astype(np.int64),
                          unit="ms", utc=True)


_ORDER_COLUMNS = {"type": "side", "opened": "opened", "open_time": "open_time",
                  "open_price": "open_price", "close_time": "close_time",
                  "close_price": "close_price", "close_reason": "reason",
                  "profit_points": "profit_points", "profit_money": "profit_money",
                  "commission_points": "commission_points", "modifications": "changes",
                  "refusals": "refusals"}


def _run_frames(run, money):
    orders = pd.DataFrame([{key: order.get(key) for key in _ORDER_COLUMNS}
                           for order in run["orders"]], columns=list(_ORDER_COLUMNS))
    orders = orders.rename(columns=_ORDER_COLUMNS)
    if not money:
        orders = orders.drop(columns=["profit_money"])
    for column in ("open_time", "close_time"):
        orders[column] = pd.to_datetime(orders[column], utc=True)
    orders.index = pd.RangeIndex(1, len(orders) + 1, name="order")
    stats = {**run["summary"], **run["statistics"]}
    stats = pd.Series({key: _number_of(value) for key, value in stats.items()}, dtype=object)
    for key in ("max_drawdown_start", "max_drawdown_end"):
        if stats.get(key) is not None:
            stats[key] = pd.Timestamp(stats[key])
    reasons = pd.DataFrame(run["by_exit_reason"]).set_index("reason")
    return orders, stats, reasons


class Result:
    """A replay: one run for ticks, one per path for bars. The frames are
    those of the command line's JSON and CSV for the same run."""

    def __init__(self, run, spec):
        self._run = run
        self._spec = spec
        self._json = None
        self._frames = None

    @property
    def paths(self):
        """The runs: ["ticks"], or the bar paths replayed."""
        return list(self._run.labels)

    def _parsed(self):
        if self._frames is None:
            data = json.loads(self.to_json())
            money = data["point_value"] is not None
            self._frames = {run["path"]: _run_frames(run, money) for run in data["runs"]}
            self._money = data["point_value"]
        return self._frames

    def _joined(self, which):
        frames = self._parsed()
        if len(frames) == 1:
            return next(iter(frames.values()))[which]
        parts = {label: runs[which] for label, runs in frames.items()}
        if which == 1:
            return pd.DataFrame(parts)
        return pd.concat(parts, names=["path"])

    def __getitem__(self, path):
        """The run of one path, as a Result of its own."""
        if path not in self.paths:
            raise KeyError(path)
        spec = dict(self._spec, paths=[path])
        return Result(_tarnvex._replay(spec), spec)

    @property
    def orders(self):
        """One row per order: side, open and close time and price, reason,
        profit in points (and money), commission, changes, refusals."""
        return self._joined(0)

    @property
    def stats(self):
        """The summary's and the statistics' figures, named as in the JSON;
        with several paths a column per path."""
        return self._joined(1)

    @property
    def by_exit_reason(self):
        """Orders, total and average per exit reason."""
        return self._joined(2)

    @property
    def events(self):
        """Every event of every order, as the command line's events CSV."""
        frame = pd.read_csv(io.StringIO(self._run.events_csv()), float_precision="round_trip",
                            keep_default_na=False,
                            na_values={"price": [""], "old_stop_loss": [""],
                                       "old_take_profit": [""], "new_stop_loss": [""],
                                       "new_take_profit": [""], "profit_points": [""],
                                       "profit_money": [""]})
        frame["time"] = pd.to_datetime(frame["time"], utc=True)
        if len(self.paths) == 1:
            frame = frame.drop(columns=["path"])
        return frame

    @property
    def equity(self):
        """The cumulative points after each closed order, indexed by its
        closing time; with several paths indexed by path and time."""
        runs = self._run.equity()
        series = {}
        for label, columns in runs.items():
            series[label] = pd.Series(columns["cumulative_points"],
                                      index=pd.Index(_times(columns["time"]), name="time"),
                                      name="cumulative_points")
        if len(series) == 1:
            return next(iter(series.values()))
        return pd.concat(series, names=["path"])

    def breakdown(self, period="day"):
        """Orders, wins, total and drawdown per "day", "week" (from Monday)
        or "month", UTC; in money too with a point value."""
        runs = self._run.breakdown(period)
        frames = {}
        point_value = self._spec.get("point_value")
        for label, columns in runs.items():
            frame = pd.DataFrame({key: columns[key] for key in
                                  ("orders", "wins", "total_points", "drawdown_points")},
                                 index=pd.Index(_times(columns["start"]), name=period))
            if point_value is not None:
                frame["total_money"] = frame["total_points"] * point_value
                frame["drawdown_money"] = frame["drawdown_points"] * point_value
            frames[label] = frame
        if len(frames) == 1:
            return next(iter(frames.values()))
        return pd.concat(frames, names=["path"])

    def to_json(self):
        """The command line's JSON (--json) for the same run, byte for byte."""
        if self._json is None:
            self._json = self._run.json()
        return self._json

    def text(self, summary_only=False):
        """What the command line prints for the same run."""
        return self._run.text(summary_only)

    def report(self, path):
        """Writes the command line's HTML report (--report) of the run to
        path, whole or not at all."""
        spec = dict(self._spec, chart_orders=2 ** 62)
        _write(path, _tarnvex._replay(spec).html())

    def chart(self, path, orders=20):
        """Writes the command line's SVG chart (--chart) of the first run's
        first orders to path."""
        spec = dict(self._spec, chart_orders=int(orders), paths=self.paths[:1]
                    if self._spec.get("paths") else [])
        _write(path, _tarnvex._replay(spec).svg(int(orders)))

    def _repr_html_(self):
        keys = ("orders", "wins", "losses", "total_points", "win_rate", "profit_factor",
                "expectancy_points", "max_drawdown_points", "recovery_factor", "exposure")
        stats = self.stats
        table = stats.loc[list(keys)] if isinstance(stats, pd.DataFrame) else \
            stats.loc[list(keys)].to_frame(self.paths[0])
        return f"<b>tarnvex replay</b>: {len(self.orders)} orders<br>" + table.to_html()

    def __repr__(self):
        return self.text(summary_only=True)


class WalkForward:
    """A walk-forward: per fold the combination chosen on the training window
    and how it did on the test window after it; the test windows stitched."""

    def __init__(self, run, heatmap):
        self._run = run
        self._heatmap = heatmap
        self._data = json.loads(run.json())

    @property
    def folds(self):
        """One row per fold: its windows, the settings chosen, and the in and
        out of sample figures."""
        rows = []
        for fold in self._data["folds"]:
            row = {key: fold[key] for key in ("fold", "train_from", "train_to", "test_from",
                                              "test_to")}
            row.update(fold["settings"] or {})
            for side in ("in_sample", "out_of_sample"):
                for key, value in (fold.get(side) or {}).items():
                    row[f"{side}_{key}"] = _number_of(value)
            for key in ("out_of_sample_rank", "in_sample_per_day", "out_of_sample_per_day",
                        "choice_changed"):
                if key in fold:
                    row[key] = fold[key]
            rows.append(row)
        frame = pd.DataFrame(rows).set_index("fold")
        for column in ("train_from", "train_to", "test_from", "test_to"):
            frame[column] = pd.to_datetime(frame[column], utc=True)
        return frame

    @property
    def stats(self):
        """The stitched out-of-sample figures, named as in the JSON."""
        figures = {key: _number_of(value) for key, value in self._data["out_of_sample"].items()
                   if key != "equity"}
        return pd.Series(figures, dtype=object)

    @property
    def equity(self):
        """The stitched out-of-sample equity: cumulative points by time."""
        rows = self._data["out_of_sample"]["equity"]
        return pd.Series([row["cumulative_points"] for row in rows],
                         index=pd.Index(pd.to_datetime([row["time"] for row in rows], utc=True),
                                        name="time"),
                         name="cumulative_points", dtype=np.float64)

    def to_json(self):
        """The command line's JSON for the same walk-forward, byte for byte."""
        return self._run.json()

    def text(self):
        return self._run.text()

    def report(self, path):
        """Writes the walk-forward's HTML report to path."""
        _write(path, self._run.html(self._heatmap))

    def _repr_html_(self):
        return "<b>tarnvex walk-forward</b><br>" + self.folds.to_html()

    def __repr__(self):
        return self.text()


def _write(path, text):
    """Writes text to path whole or not at all: a temporary file beside it,
    renamed over it."""
    path = os.fspath(path)
    folder = os.path.dirname(os.path.abspath(path))
    handle, temporary = tempfile.mkstemp(prefix=".tarnvex-", dir=folder)
    try:
        with os.fdopen(handle, "w", encoding="utf-8", newline="") as out:
            out.write(text)
        os.chmod(temporary, 0o666 & ~_umask())
        os.replace(temporary, path)
    except BaseException:
        try:
            os.unlink(temporary)
        except FileNotFoundError:
            pass
        raise


def _umask():
    mask = os.umask(0)
    os.umask(mask)
    return mask


# ---- The runs ----------------------------------------------------------------

def replay(prices, settings, orders=None, *, open=None, path=None, spread=None,
           min_stop_distance=None, slippage=0, commission=0, point_value=None, currency=None,
           columns=None, time_format=None, time_unit=None, timezone=None, utc_offset=None,
           skip_bad_rows=False, jobs=0, name=None):
    """Replays the orders through the library's exports on the prices.

    prices: a path (anything the command line reads: CSV, .gz, .zst) or a
    DataFrame with a DatetimeIndex (tz-aware, or naive meaning UTC) and the
    columns bid and ask, or open, high, low, close (with spread in points,
    or ask_open, ask_high, ask_low, ask_close), or price (trades, with
    spread=). settings: a dict of every setting by name (SETTINGS) or a TOML
    path. orders: a DataFrame (time, type), a list of (time, "buy"|"sell"),
    or an orders CSV; or open="buy"|"sell" for one order at the first price.
    path: a bar path, "all" or a list of them (bars only; ohlc if None).
    min_stop_distance None is no minimum. name: how the JSON and messages
    name prices given as a DataFrame."""
    spec = _spec(prices, settings, orders, open, path, spread, min_stop_distance, slippage,
                 commission, point_value, currency, columns, time_format, time_unit, timezone,
                 utc_offset, skip_bad_rows, jobs, name)
    return Result(_tarnvex._replay(spec), spec)


def sweep(prices, settings, grid, orders=None, *, rank_by="total", min_orders=0,
          neighbours=False, search="grid", budget=None, seed=1, open=None, path=None,
          spread=None, min_stop_distance=None, slippage=0, commission=0, point_value=None,
          currency=None, columns=None, time_format=None, time_unit=None, timezone=None,
          utc_offset=None, skip_bad_rows=False, jobs=0, name=None, report=None, heatmap=""):
    """Replays every combination of grid ({setting: values}) and ranks them
    as the command line ranks them: a DataFrame of the command line's CSV
    columns, indexed by rank (its attrs say how it was ranked and drawn).
    search="random" draws budget of them from the seed. report: a path to
    write the sweep's HTML report to, its heatmap over the two settings of
    heatmap ("NAME,NAME"; the first two swept by default)."""
    spec = _spec(prices, settings, orders, open, path, spread, min_stop_distance, slippage,
                 commission, point_value, currency, columns, time_format, time_unit, timezone,
                 utc_offset, skip_bad_rows, jobs, name)
    spec["axes"] = _grid(grid)
    _ranking(spec, rank_by, min_orders, neighbours, search, budget, seed)
    result = _tarnvex._sweep(spec)
    frame = pd.read_csv(io.StringIO(result.csv()), index_col="rank", float_precision="round_trip")
    for column in frame.columns:
        if column.endswith(("max_drawdown_start", "max_drawdown_end")):
            frame[column] = pd.to_datetime(frame[column], utc=True)
    header = json.loads(result.json())
    frame.attrs.update({key: value for key, value in header.items() if key != "rows"})
    if report is not None:
        _write(report, result.html(_text("heatmap", heatmap)))
    return frame


def walk_forward(prices, settings, grid, orders=None, *, train, test, step=None,
                 anchored=False, rank_by="total", min_orders=0, search="grid", budget=None,
                 seed=1, open=None, path=None, spread=None, min_stop_distance=None, slippage=0,
                 commission=0, point_value=None, currency=None, columns=None, time_format=None,
                 time_unit=None, timezone=None, utc_offset=None, skip_bad_rows=False, jobs=0,
                 name=None, heatmap=""):
    """Chooses the best combination of grid on each training window and
    replays it on the test window after it: train, test and step as "90d",
    "12w", "6m". Returns a WalkForward."""
    spec = _spec(prices, settings, orders, open, path, spread, min_stop_distance, slippage,
                 commission, point_value, currency, columns, time_format, time_unit, timezone,
                 utc_offset, skip_bad_rows, jobs, name)
    spec["axes"] = _grid(grid)
    _ranking(spec, rank_by, min_orders, False, search, budget, seed)
    spec.update({"train": _text("train", train), "test": _text("test", test),
                 "step": _text("step", step), "anchored": bool(anchored)})
    return WalkForward(_tarnvex._walk_forward(spec), heatmap)


def inspect(path, *, columns=None, time_format=None, time_unit=None, timezone=None,
            utc_offset=None, skip_bad_rows=False, point_size=None, jobs=0):
    """What the engine makes of a price file before anything is replayed, as
    a dict: its layout, the first and last time, the rows, gaps, spread and
    the PointSize its prices suggest ("text" is what the command line's
    inspect prints; "refusal" why it cannot be replayed, or None)."""
    if not isinstance(path, (str, os.PathLike)):
        raise TypeError(f"path: a price file's path is needed, not {type(path).__name__}")
    if isinstance(columns, str):
        columns = columns.split(",")
    spec = {"path": os.fspath(path), "inspect": True,
            "point_size": _number("point_size", point_size) or 0.0,
            "layout_columns": list(columns) if columns is not None else [],
            "time_format": _text("time_format", time_format) or "",
            "time_unit": _text("time_unit", time_unit) or "",
            "timezone": _text("timezone", timezone) or "",
            "utc_offset": _text("utc_offset", utc_offset) or "",
            "skip_bad_rows": bool(skip_bad_rows), "jobs": int(jobs)}
    facts = _tarnvex._inspect(spec)
    for key in ("first", "last"):
        if facts.get(key) is not None:
            facts[key] = pd.Timestamp(_times([facts[key]])[0])
    if "some_gaps" in facts:
        facts["some_gaps"] = [tuple(_times(gap)) for gap in facts["some_gaps"]]
    return facts
