"""The results of a run as pandas objects."""

from __future__ import annotations

import os

import numpy as np
import pandas as pd

from . import _tarnvex


def _nanoseconds(seconds):
    """Seconds of the engine (doubles) as whole nanoseconds, to the
    microsecond: a double near now holds a time to about 240 ns, so the
    microsecond is the time it was made from; the fraction is split off
    exactly first, as the compiled module does."""
    seconds = np.asarray(seconds, dtype=np.float64)
    whole = np.floor(seconds)
    micros = np.round((seconds - whole) * 1e6)
    return (whole.astype(np.int64) * 1_000_000 + micros.astype(np.int64)) * 1000


def _times(seconds):  # inspect's times, given as seconds
    return pd.to_datetime(_nanoseconds(seconds), unit="ns", utc=True)


# Each figure's unit, from the one table of figures: the times are
# Timestamps of their own, the durations (seconds) Timedeltas too.
_UNITS = {name: unit for name, unit, _, _ in _tarnvex.FIGURES}
_NAT = np.iinfo(np.int64).min


_INDEXES = {}


def _index(names):
    """The Index of these names, made once: every run of the same options
    has the same figures."""
    names = tuple(names)
    index = _INDEXES.get(names)
    if index is None:
        index = _INDEXES.setdefault(names, pd.Index(names, dtype=object))
    return index


def _typed(figures):
    """A run's figures (counts as int, times as nanoseconds, none as None) as
    three Series: the numbers (float64: the counts are whole numbers, exact
    up to 2^53), the times (UTC) and the durations, each named as the table
    of figures names them."""
    numbers, times, durations = {}, {}, {}
    for name, value in figures.items():
        unit = _UNITS.get(name)
        if unit == "time":
            times[name] = _NAT if value is None else value
            continue
        numbers[name] = np.nan if value is None else value
        if unit == "seconds":
            durations[name] = np.nan if value is None else value
    numbers = pd.Series(np.fromiter(numbers.values(), np.float64, len(numbers)),
                        index=_index(numbers), dtype=np.float64, copy=False)
    times = pd.Series(_column(np.array(list(times.values()), dtype=np.int64).view("M8[ns]")),
                      index=_index(times), copy=False)
    seconds = np.fromiter(durations.values(), np.float64, len(durations))
    spans = np.where(np.isnan(seconds), _NAT, _nanoseconds(np.nan_to_num(seconds)))
    durations = pd.Series(spans.view("m8[ns]"), index=_index(durations), copy=False)
    return numbers, times, durations


def _breakdown_period(period):
    if not isinstance(period, str):
        raise TypeError(f"breakdown: a period as text is needed, not {type(period).__name__}")
    if period not in ("day", "week", "month"):
        raise ValueError(f"breakdown: '{period}' is none of day, week, month")
    return period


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
    """A DataFrame of the module's columns, in their order: the arrays are
    the frame's own (the module made them for it), so they are not copied."""
    return pd.DataFrame({name: _column(values) for name, values in columns.items()}, index=index,
                        copy=False)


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
        self._texts = {}
        self._made = {}
        self._paths = list(run.labels)
        self._runs = None  # an unpickled Result's runs of each path

    @property
    def paths(self):
        """The runs: ["ticks"], or the bar paths replayed."""
        return list(self._paths)

    def _made_once(self, key, make):
        if key not in self._made:
            self._made[key] = make()
        return self._made[key]

    # A Result pickles as what it shows: every frame, its JSON and its
    # texts (not the engine's run, which has no form outside this process),
    # so an unpickled one shows the same but draws no chart or report.
    def __getstate__(self):
        for name in ("orders", "stats", "times", "durations", "by_exit_reason", "events",
                     "equity", "equity_mtm"):
            getattr(self, name)
        for period in ("day", "week", "month"):
            self.breakdown(period)
        state = {"paths": self.paths, "json": self.to_json(),
                 "texts": {False: self.text(), True: self.text(summary_only=True)},
                 "made": dict(self._made)}
        if len(self._paths) > 1:
            state["runs"] = {path: self[path] for path in self._paths}
        return state

    def __setstate__(self, state):
        self._run = None
        self._spec = {}
        self._charted = False
        self._paths = state["paths"]
        self._json = state["json"]
        self._texts = dict(state["texts"])
        self._made = dict(state["made"])
        self._runs = state.get("runs")

    def __eq__(self, other):
        """The same run: the same paths and the same JSON and text, which
        hold every order, event and figure."""
        if not isinstance(other, Result):
            return NotImplemented
        return self.paths == other.paths and self.to_json() == other.to_json() and \
            self.text() == other.text()

    __hash__ = None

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
            # The duration after the close, as close_time - open_time gives
            # it (NaT for an order that never opened), made in numpy: pandas'
            # subtraction of two columns costs more than the frame.
            opened = columns["open_time"].view(np.int64)
            spans = columns["close_time"].view(np.int64) - opened
            spans[(opened == _NAT) | (columns["close_time"].view(np.int64) == _NAT)] = _NAT
            names = list(columns)
            names.insert(names.index("close_price") + 1, "duration")
            columns["duration"] = spans.view("m8[ns]")
            frame = _frame({name: columns[name] for name in names},
                           index=pd.RangeIndex(1, len(opened) + 1, name="order"))
            frames[label] = frame
        return self._joined(frames)

    def _typed_stats(self):
        parts = {label: _typed(figures) for label, figures in self._run.stats().items()}
        for i, key in enumerate(("stats", "times", "durations")):
            self._made[key] = self._joined({label: typed[i] for label, typed in parts.items()},
                                           rows=True)

    def _reasons(self):
        return self._joined({label: _frame(columns).set_index("reason")
                             for label, columns in self._run.reasons().items()})

    def __getitem__(self, path):
        """The run of one path, as a Result of its own (what it recorded,
        not replayed again)."""
        if path not in self.paths:
            raise KeyError(path)
        if len(self._paths) == 1:
            return self
        if self._runs is not None:
            return self._runs[path]
        return Result(self._run.run(path), dict(self._spec, paths=[path]),
                      charted=self._charted and path == self.paths[0])

    @property
    def orders(self):
        """One row per order: side, open and close time and price, duration
        (a Timedelta), reason, profit in points (and money), commission,
        changes, refusals."""
        return self._made_once("orders", self._orders)

    @property
    def stats(self):
        """The figures, named as the JSON and the sweep name them, as float64
        (counts too; none is NaN), durations in seconds; the times are in
        .times, the durations as Timedeltas in .durations. With several
        paths a column per path."""
        if "stats" not in self._made:
            self._typed_stats()
        return self._made["stats"]

    @property
    def times(self):
        """The figures that are times (the drawdown's start and end), as UTC
        Timestamps; NaT where there is none."""
        if "times" not in self._made:
            self._typed_stats()
        return self._made["times"]

    @property
    def durations(self):
        """The figures that are durations (those of .stats in seconds), as
        Timedeltas."""
        if "durations" not in self._made:
            self._typed_stats()
        return self._made["durations"]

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

    @property
    def equity_mtm(self):
        """The equity marked to market, sampled: a row per UTC minute the
        equity moved in (indexed by the minute's end) and per price orders
        closed at, kind "minute" or "close", with mtm_points and the
        minute's mtm_low_points (and money with a point value); with
        several paths indexed by path and time."""
        def make():
            frames = {}
            for label, columns in self._run.equity_mtm().items():
                time = columns.pop("time")
                frames[label] = _frame(columns, index=pd.Index(_utc(time), name="time"))
            return self._joined(frames)
        return self._made_once("equity_mtm", make)

    def breakdown(self, period="day"):
        """Orders, wins, total and drawdown per "day", "week" (from Monday)
        or "month", UTC; in money too with a point value."""
        _breakdown_period(period)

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
        summary_only = bool(summary_only)
        if summary_only not in self._texts:
            self._texts[summary_only] = self._run.text(summary_only)
        return self._texts[summary_only]

    def _chart_kept(self):
        if self._run is None:
            raise ValueError("an unpickled Result keeps its frames, JSON and text, not the "
                             "engine's run: replay again to draw a chart or a report")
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

    # Pickled as what it shows, as a Result is.
    def __getstate__(self):
        for name in ("folds", "stats", "times", "durations", "equity"):
            getattr(self, name)
        return {"made": dict(self._made), "json": self.to_json(), "text": self.text()}

    def __setstate__(self, state):
        self._run = None
        self._heatmap = ""
        self._spec = {}
        self._made = dict(state["made"])
        self._made["json"] = state["json"]
        self._made["text"] = state["text"]

    def __eq__(self, other):
        if not isinstance(other, WalkForward):
            return NotImplemented
        return self.to_json() == other.to_json() and self.text() == other.text()

    __hash__ = None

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
                # What a fold that chose nothing has not: NaN, NaT, or NA in
                # pandas' nullable booleans (never an object column).
                for name in frame.columns[4:]:
                    column = frame[name]
                    if column.dtype.kind == "b":
                        frame[name] = column.astype("boolean").where(chosen, pd.NA)
                        continue
                    if column.dtype.kind in "iu":
                        column = column.astype(np.float64)
                    frame[name] = column.where(chosen, np.nan)
            return frame
        return self._made_once("folds", make)

    def _typed_stats(self):
        self._made["stats"], self._made["times"], self._made["durations"] = \
            _typed(self._run.stats())

    @property
    def stats(self):
        """The stitched out-of-sample figures, named as in the JSON, float64
        as a Result's (.times and .durations as there)."""
        if "stats" not in self._made:
            self._typed_stats()
        return self._made["stats"]

    @property
    def times(self):
        """The stitched figures that are times, as UTC Timestamps."""
        if "times" not in self._made:
            self._typed_stats()
        return self._made["times"]

    @property
    def durations(self):
        """The stitched figures that are durations, as Timedeltas."""
        if "durations" not in self._made:
            self._typed_stats()
        return self._made["durations"]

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
        return self._made_once("json", lambda: self._run.json())

    def text(self):
        return self._made_once("text", lambda: self._run.text())

    def report(self, path):
        """Writes the walk-forward's HTML report to path."""
        if self._run is None:
            raise ValueError("an unpickled WalkForward keeps its frames, JSON and text, not "
                             "the engine's run: run it again to write a report")
        self._run.write_html("report()", _output("report()", path), _inputs(self._spec),
                             self._heatmap)

    def _repr_html_(self):
        return "<b>tarnvex walk-forward</b><br>" + self.folds.to_html()

    def __repr__(self):
        return self.text()
