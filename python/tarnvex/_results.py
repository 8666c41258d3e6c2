"""The results of a run as pandas objects."""

from __future__ import annotations

import io
import json
import os
import tempfile

import numpy as np
import pandas as pd

from . import _tarnvex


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
