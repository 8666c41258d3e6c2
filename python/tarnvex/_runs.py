"""The runs: replay, sweep, walk_forward and inspect."""

from __future__ import annotations

import contextlib
import warnings

import pandas as pd

from . import _tarnvex
from ._arguments import _frame_columns, _grid, _inspect_request, _ranking, _request, _text, _windows
from ._results import Result, WalkForward, _frame, _inputs, _output, _times
from ._sweeps import (Sweep, _by_path, _check_maximize, _kept, _ranked_by_score, _scores,
                      _sweep_on, _walk_forward_on)


@contextlib.contextmanager
def _progress(progress):
    """A progress bar for a run when asked for (tqdm's: its notebook form in
    a notebook, text on stderr elsewhere), as the callback the compiled
    module calls with the engine's (stage, done, total); None otherwise."""
    if not isinstance(progress, bool):
        raise TypeError(f"progress: True or False is needed, not {type(progress).__name__}")
    if not progress:
        yield None
        return
    from tqdm.std import TqdmWarning

    with warnings.catch_warnings():
        # In a notebook without ipywidgets tqdm.auto draws text and warns
        # that it does: the bar is the answer, not the warning.
        warnings.simplefilter("ignore", TqdmWarning)
        from tqdm.auto import tqdm

    bars = []  # made at the engine's first word, so that nothing shows before it

    def show(stage, done, total):
        if not bars:
            bars.append(tqdm(total=total, desc=stage, unit_scale=True, dynamic_ncols=True))
        bar = bars[0]
        if bar.desc != stage:
            bar.set_description_str(stage, refresh=False)
        if bar.total != total:
            bar.total = total
        bar.n = done
        bar.refresh()
    try:
        yield show
    finally:
        for bar in bars:
            bar.close()


def replay(prices, settings, orders=None, *, open=None, max_hold=None, max_open=None, path=None,
           spread=None,
           min_stop_distance=None, slippage=0, commission=0, point_value=None, currency=None,
           columns=None, time_format=None, time_unit=None, timezone=None, utc_offset=None,
           skip_rows=None, decimal_comma=False, skip_bad_rows=False, jobs=0, name=None,
           record_chart=False, progress=False, balance=None, periods_per_year=None):
    """Replays the orders through the library's exports on the prices.

    prices: a path (anything the command line reads: CSV, .gz, .zst) or a
    DataFrame with a DatetimeIndex (tz-aware; or naive, meaning UTC, or the
    local times of timezone= or utc_offset= when one is given) and the
    columns bid and ask, or open, high, low, close (with spread in points,
    or ask_open, ask_high, ask_low, ask_close), or price (trades, with
    spread=). settings: a dict of every setting by name (SETTINGS) or a TOML
    path. orders: a DataFrame (time, type, optionally close_time), a list of
    (time, "buy"|"sell"[, close_time]), or an orders CSV; or open="buy"|"sell"
    for one order at the first price. An order closes at the first price at
    or after its close_time (None or NaT: none). max_hold: every order closes
    at the first price this long after it opened ("90m", "4h", "2d", or a
    Timedelta of whole seconds). max_open: an order due while this many are
    open is not opened (.orders' not_opened_reason says "max open"); the
    replay then runs its orders on one thread.
    path: a bar path, "all" or a list of them (bars only; ohlc if None).
    min_stop_distance None is no minimum. name: how the JSON and messages
    name prices given as a DataFrame. The layout arguments (columns,
    time_format, time_unit, skip_rows, decimal_comma) read a price file;
    given with a DataFrame they are refused. record_chart: keep every
    order's prices as the chart and the report draw them, for Result.chart()
    and Result.report() (it costs the replay time: off unless asked for).
    progress: show a progress bar while it runs."""
    request = _request(prices, settings, orders, open, path, spread, min_stop_distance,
                       slippage, commission, point_value, currency, columns, time_format,
                       time_unit, timezone, utc_offset, skip_bad_rows, jobs, name, skip_rows,
                       decimal_comma, max_hold, max_open,
                       balance, periods_per_year)
    if record_chart:
        # Every order's prices: the report draws them all, a chart its first.
        request["chart_orders"] = 2 ** 62
    with _progress(progress) as show:
        run = _tarnvex._replay(request, show)
    return Result(run, request, charted=bool(record_chart))


def sweep(prices, settings, grid, orders=None, *, rank_by="total", min_orders=0,
          neighbours=False, search="grid", budget=None, seed=1, open=None, max_hold=None,
          max_open=None, path=None,
          spread=None, min_stop_distance=None, slippage=0, commission=0, point_value=None,
          currency=None, columns=None, time_format=None, time_unit=None, timezone=None,
          utc_offset=None, skip_rows=None, decimal_comma=False, skip_bad_rows=False, jobs=0,
          name=None, report=None, heatmap="", progress=False, maximize=None, constraint=None,
          client=None, balance=None, periods_per_year=None):
    """Replays every combination of grid ({setting: values}) and ranks them
    as the command line ranks them: a Sweep (a DataFrame) of the command
    line's CSV columns, indexed by rank (its attrs say how it was ranked and
    drawn). search="random" draws budget of them from the seed. report: a
    path to write the sweep's HTML report to, its heatmap over the two
    settings of heatmap ("NAME,NAME"; the first two swept by default).
    progress: show a progress bar while it runs.

    maximize: rank by a score instead, the highest first: a figure's name
    (any of .stats) or a function of each combination's stats (the Series a
    Result's .stats is) that returns a number; the frame gains its "score"
    column. constraint: a function of a combination's settings (a dict of
    the swept ones) that returns False for those not to replay. client: a
    distributed.Client to run the sweep on, in parts, merged here."""
    request = _request(prices, settings, orders, open, path, spread, min_stop_distance,
                       slippage, commission, point_value, currency, columns, time_format,
                       time_unit, timezone, utc_offset, skip_bad_rows, jobs, name, skip_rows,
                       decimal_comma, max_hold, max_open,
                       balance, periods_per_year)
    _grid(request, grid)
    _ranking(request, rank_by, min_orders, neighbours, search, budget, seed)
    _check_maximize(maximize, rank_by)
    heatmap = _text("heatmap", heatmap)
    if client is not None and report is not None:
        raise ValueError("report= is written by a sweep in one process: leave out client= "
                         "or report=")
    if client is not None and balance is not None:
        raise ValueError("balance= gives returns that the parts of a sweep on a cluster do not "
                         "carry: leave out client= or balance=")
    if constraint is not None:
        request["kept"], _ = _kept(grid, constraint)
    if report is not None:
        # Refused before the sweep runs, as the command line refuses it.
        report = _output("report", report)
        _tarnvex._check_outputs(_inputs(request), [("report=", report)])
    with _progress(progress) as show:
        if client is None:
            result = _tarnvex._sweep(request, show)
        else:
            result = _sweep_on(client, request, grid, show)
    columns = result.columns()
    rank = pd.Index(columns.pop("rank"), name="rank")
    frame = _by_path(Sweep(_frame(columns, index=rank)))
    frame.attrs.update(result.header())
    if maximize is not None:
        attrs = frame.attrs
        frame = _ranked_by_score(frame, *_scores(result, maximize, frame))
        frame.attrs = {**attrs, **frame.attrs}
    if frame.empty and frame.attrs.get("left_out"):
        warnings.warn(f"min_orders={frame.attrs['min_orders']} left out every one of the "
                      f"{frame.attrs['left_out']} combinations replayed: the frame is empty",
                      UserWarning, stacklevel=2)
    if report is not None:
        result.write_html("report=", report, _inputs(request), heatmap)
    return frame


def walk_forward(prices, settings, grid, orders=None, *, train, test, step=None,
                 anchored=False, rank_by="total", min_orders=0, search="grid", budget=None,
                 seed=1, open=None, max_hold=None, max_open=None, path=None, spread=None,
                 min_stop_distance=None, slippage=0,
                 commission=0, point_value=None, currency=None, columns=None, time_format=None,
                 time_unit=None, timezone=None, utc_offset=None, skip_rows=None,
                 decimal_comma=False, skip_bad_rows=False, jobs=0, name=None, heatmap="",
                 progress=False, constraint=None, client=None, balance=None,
                 periods_per_year=None):
    """Chooses the best combination of grid on each training window and
    replays it on the test window after it: train, test and step as "90d",
    "12w", "6m" (whole days, weeks, calendar months), or as pandas gives a
    length: "90D", "12W", a Timedelta of whole days, pd.DateOffset(months=6).
    progress: show a progress bar while it runs. constraint: as sweep's,
    the combinations to try on each window. client: a distributed.Client
    whose workers choose on the folds, in parts. Returns a WalkForward."""
    request = _request(prices, settings, orders, open, path, spread, min_stop_distance,
                       slippage, commission, point_value, currency, columns, time_format,
                       time_unit, timezone, utc_offset, skip_bad_rows, jobs, name, skip_rows,
                       decimal_comma, max_hold, max_open,
                       balance, periods_per_year)
    _grid(request, grid)
    _ranking(request, rank_by, min_orders, False, search, budget, seed)
    _windows(request, train, test, step, anchored)
    if constraint is not None:
        request["kept"], _ = _kept(grid, constraint)
    with _progress(progress) as show:
        if client is not None:
            request = _walk_forward_on(client, request, show)
            show = None  # the chosen combinations' replays here are quick
        run = _tarnvex._walk_forward(request, show)
    return WalkForward(run, heatmap, request)


def inspect(path, *, columns=None, time_format=None, time_unit=None, timezone=None,
            utc_offset=None, skip_rows=None, decimal_comma=False, skip_bad_rows=False,
            point_size=None, jobs=0, name=None):
    """What the engine makes of a price file before anything is replayed, as
    a dict: its layout, the first and last time, the rows, gaps, spread and
    the PointSize its prices suggest ("text" is what the command line's
    inspect prints; "refusal" why it cannot be replayed, or None).

    path may also be a DataFrame as replay() takes it: then "names" and
    "roles" are its index and columns and what replay takes each for, the
    facts only a file has are None, and the PointSize is suggested from the
    shortest decimals that write each price of the first rows."""
    request = _inspect_request(path, columns, time_format, time_unit, timezone, utc_offset,
                               skip_rows, decimal_comma, skip_bad_rows, point_size, jobs, name)
    facts = _tarnvex._inspect(request)
    if isinstance(path, pd.DataFrame):
        facts["names"], facts["roles"] = _frame_columns(path)
    for key in ("first", "last"):
        if facts.get(key) is not None:
            facts[key] = pd.Timestamp(_times([facts[key]])[0])
    if "some_gaps" in facts:
        facts["some_gaps"] = [tuple(_times(gap)) for gap in facts["some_gaps"]]
    return facts
