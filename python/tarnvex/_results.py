"""The results of a run as pandas objects."""

from __future__ import annotations

import os

import numpy as np
import pandas as pd

from . import _tarnvex


def _times(seconds):  # inspect's times, given as seconds
    return pd.to_datetime(np.round(np.asarray(seconds, dtype=np.float64) * 1e3).astype(np.int64),
                          unit="ms", utc=True)


# The figures that are times: given as nanoseconds, shown as Timestamps.
_TIME_FIGURES = tuple(name for name, unit, _, _ in _tarnvex.FIGURES if unit == "time")


def _inputs(request):
    """The files a run read, as Python names them, which no output replaces."""
    files = [("prices=", request["path"])] if request.get("path") else []
    names = {"settings": "settings=", "orders": "orders="}
    files += [(names[option], value) for option, value in request.get("options", ())
              if option in names]
    return files


def _output(name, path):
    if not isinstance(path, (str, os.PathLike)):
        raise TypeError(f"{name}: a path is needed, not {type(path).__name__}")
    path = os.fspath(path)
    if not isinstance(path, str):
        raise TypeError(f"{name}: a path as text is needed, not bytes")
    if not path:
        raise ValueError(f"{name}: the path is empty")
    if path == "-":
        # The command line's name of its standard output, which is not
        # Python's sys.stdout: a file named "-" is given as "./-".
        raise ValueError(f"{name}: '-' is the command line's standard output; give a file's path")
    return path


def _column(values):
    """A column of the module: its times are UTC."""
    if values.dtype.kind == "M":
        return pd.arrays.DatetimeArray(values, dtype=pd.DatetimeTZDtype(tz="UTC"))
    return values


def _frame(columns, index=None):
    """A DataFrame of the module's columns, in their order."""
    return pd.DataFrame({name: _column(values) for name, values in columns.items()}, index=index)


def _utc(values):
    return pd.DatetimeIndex(_column(values))


class Result:
    """A replay: one run for ticks, one per path for bars. The frames hold
    the engine's own values, those the command line writes for the same
    run; the Result keeps what it recorded, so its views never replay."""

    def __init__(self, run, spec, charted):
        self._run = run
        self._spec = spec
        # Whether the run kept the prices the chart draws: when asked for,
        # and then for the first path only (result["olhc"] has none).
        self._charted = charted
        self._json = None
        self._made = {}

    @property
    def paths(self):
        """The runs: ["ticks"], or the bar paths replayed."""
        return list(self._run.labels)

    def _made_once(self, key, make):
        if key not in self._made:
            self._made[key] = make()
        return self._made[key]

    def _joined(self, parts, rows=False):
        """One run's frame as it is; several runs' with a path level (a
        column per path when each is a column)."""
        if len(parts) == 1:
            return next(iter(parts.values()))
        if rows:
            return pd.DataFrame(parts)
        return pd.concat(parts, names=["path"])

    def _orders(self):
        frames = {}
        for label, columns in self._run.orders().items():
            frame = _frame(columns)
            frame.index = pd.RangeIndex(1, len(frame) + 1, name="order")
            frames[label] = frame
        return self._joined(frames)

    def _stats(self):
        parts = {}
        for label, figures in self._run.stats().items():
            for name in _TIME_FIGURES:
                if figures.get(name) is not None:
                    figures[name] = pd.Timestamp(figures[name], tz="UTC")
            parts[label] = pd.Series(figures, dtype=object)
        return self._joined(parts, rows=True)

    def _reasons(self):
        return self._joined({label: _frame(columns).set_index("reason")
                             for label, columns in self._run.reasons().items()})

    def __getitem__(self, path):
        """The run of one path, as a Result of its own (what it recorded,
        not replayed again)."""
        if path not in self.paths:
            raise KeyError(path)
        return Result(self._run.run(path), dict(self._spec, paths=[path]),
                      charted=self._charted and path == self.paths[0])

    @property
    def orders(self):
        """One row per order: side, open and close time and price, reason,
        profit in points (and money), commission, changes, refusals."""
        return self._made_once("orders", self._orders)

    @property
    def stats(self):
        """The summary's and the statistics' figures, named as in the JSON;
        with several paths a column per path."""
        return self._made_once("stats", self._stats)

    @property
    def by_exit_reason(self):
        """Orders, total and average per exit reason."""
        return self._made_once("reasons", self._reasons)

    @property
    def events(self):
        """Every event of every order, as the command line's events CSV."""
        def make():
            frame = _frame(self._run.events())
            if len(self.paths) == 1:
                frame = frame.drop(columns=["path"])
            return frame
        return self._made_once("events", make)

    @property
    def equity(self):
        """The cumulative points after each closed order, indexed by its
        closing time; with several paths indexed by path and time."""
        def make():
            return self._joined({
                label: pd.Series(columns["cumulative_points"],
                                 index=pd.Index(_utc(columns["time"]), name="time"),
                                 name="cumulative_points")
                for label, columns in self._run.equity().items()})
        return self._made_once("equity", make)

    def breakdown(self, period="day"):
        """Orders, wins, total and drawdown per "day", "week" (from Monday)
        or "month", UTC; in money too with a point value."""
        def make():
            frames = {}
            for label, columns in self._run.breakdown(period).items():
                start = columns.pop("start")
                frames[label] = _frame(columns, index=pd.Index(_utc(start), name=period))
            return self._joined(frames)
        return self._made_once(("breakdown", period), make)

    def to_json(self):
        """The command line's JSON (--json) for the same run, byte for byte."""
        if self._json is None:
            self._json = self._run.json()
        return self._json

    def text(self, summary_only=False):
        """What the command line prints for the same run."""
        return self._run.text(summary_only)

    def _chart_kept(self):
        if not self._charted:
            raise ValueError(
                "this Result kept no prices to draw: replay with record_chart=True"
                if "chart_orders" not in self._spec else
                f"the chart follows the first path replayed: replay with "
                f"path={self.paths[0]!r} and record_chart=True to draw this one")

    def report(self, path):
        """Writes the command line's HTML report (--report) of the run to
        path, whole or not at all."""
        self._chart_kept()
        self._run.write_html("report()", _output("report()", path), _inputs(self._spec))

    def chart(self, path, orders=20):
        """Writes the command line's SVG chart (--chart) of the first run's
        first orders to path."""
        if isinstance(orders, bool) or not isinstance(orders, (int, np.integer)):
            raise TypeError(f"chart(): orders: a whole number is needed, not "
                            f"{type(orders).__name__}")
        if orders < 0:
            raise ValueError(f"chart(): orders: {orders} is below 0")
        self._chart_kept()
        self._run.write_svg("chart()", _output("chart()", path), _inputs(self._spec),
                            min(int(orders), 2 ** 62))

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

    def __init__(self, run, heatmap, spec=None):
        self._run = run
        self._heatmap = heatmap
        self._spec = spec or {}
        self._made = {}

    def _made_once(self, key, make):
        if key not in self._made:
            self._made[key] = make()
        return self._made[key]

    @property
    def folds(self):
        """One row per fold: its windows, the settings chosen, and the in and
        out of sample figures (none for a fold that chose nothing)."""
        def make():
            columns = self._run.folds()
            chosen = columns.pop("chosen")
            frame = _frame(columns, index=pd.Index(columns.pop("fold"), name="fold"))
            if not chosen.all():
                # What a fold that chose nothing has not: none, as pandas
                # makes of a missing value.
                for name in frame.columns[4:]:
                    column = frame[name]
                    if column.dtype.kind == "b":
                        column = column.astype(object)
                    elif column.dtype.kind in "iu":
                        column = column.astype(np.float64)
                    frame[name] = column.where(chosen, np.nan)
            return frame
        return self._made_once("folds", make)

    @property
    def stats(self):
        """The stitched out-of-sample figures, named as in the JSON."""
        def make():
            figures = self._run.stats()
            for name in _TIME_FIGURES:
                if figures.get(name) is not None:
                    figures[name] = pd.Timestamp(figures[name], tz="UTC")
            return pd.Series(figures, dtype=object)
        return self._made_once("stats", make)

    @property
    def equity(self):
        """The stitched out-of-sample equity: cumulative points by time."""
        def make():
            columns = self._run.equity()
            return pd.Series(columns["cumulative_points"],
                             index=pd.Index(_utc(columns["time"]), name="time"),
                             name="cumulative_points")
        return self._made_once("equity", make)

    def to_json(self):
        """The command line's JSON for the same walk-forward, byte for byte."""
        return self._run.json()

    def text(self):
        return self._run.text()

    def report(self, path):
        """Writes the walk-forward's HTML report to path."""
        self._run.write_html("report()", _output("report()", path), _inputs(self._spec),
                             self._heatmap)

    def _repr_html_(self):
        return "<b>tarnvex walk-forward</b><br>" + self.folds.to_html()

    def __repr__(self):
        return self.text()
