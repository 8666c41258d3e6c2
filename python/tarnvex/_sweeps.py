"""The optimiser's side of a sweep: a score of the caller's (a figure by
name or a function of each combination's stats), a constraint that keeps
combinations out of the replay, the sweep's frame as a class with a heatmap,
and the sweep in parts on a Dask cluster (the library's shard and merge)."""

from __future__ import annotations

import difflib
import itertools
import math
import numbers

import numpy as np
import pandas as pd

from . import _tarnvex
from ._constants import FLAG_SLOTS, PATHS

# The grid's largest size a constraint looks at, combination by combination:
# the most a sweep replays.
_MOST_CONSTRAINED = 1_000_000

_SWITCHES = frozenset(name for name in FLAG_SLOTS if name is not None)
_FIGURE_UNITS = {name: unit for name, unit, _, _ in _tarnvex.FIGURES}

# The frame's column of each ranking of the command line, for one path.
_RANKED_COLUMNS = {"total": "total_points", "profit-factor": "profit_factor",
                   "expectancy": "expectancy_points", "drawdown": "max_drawdown_points",
                   "recovery": "recovery_factor", "win-rate": "win_rate", "sqn": "sqn"}


class Sweep(pd.DataFrame):
    """A sweep's ranked frame: a DataFrame (every pandas operation works on
    it and keeps it a Sweep) with heatmap(). Its attrs hold the grid
    ("grid": the values swept, by setting), the ranking and the draws."""

    _metadata = []

    @property
    def _constructor(self):
        return Sweep

    def _axes(self):
        return list(self.attrs.get("grid", {}))

    def _best_first(self):
        """The rows, the best first: by the score when there is one (the
        highest first, NaN last), else by the rank."""
        if "score" in self.columns:
            order = np.argsort(-self["score"].to_numpy(dtype=np.float64), kind="stable")
            return self.iloc[order]
        return self.sort_index(kind="stable")

    def _default_figure(self):
        if "score" in self.columns:
            return "score"
        ranked = _RANKED_COLUMNS[self.attrs.get("ranked_by", "total")]
        if ranked in self.columns:
            return ranked
        if ranked == "total_points" and "lowest_total" in self.columns:
            return "lowest_total"
        raise ValueError("heatmap(): give figure=: with several paths each has its own "
                         f"{ranked} column")

    def heatmap(self, x, y, figure=None, *, ax=None):
        """The frame pivoted on two swept settings: a DataFrame indexed by
        y's values with a column per x value, each cell the figure of the
        best combination with those two values (best by the score, or by
        the rank without one, over every other swept setting). figure: a
        column's name (the score by default, else the ranking's figure), or
        a function of the best row (a Series of the frame's columns) that
        returns a number. ax: a matplotlib Axes to draw the map on too."""
        axes = self._axes()
        for name, value in (("x", x), ("y", y)):
            if value not in axes:
                raise ValueError(f"heatmap(): {name}={value!r} is not swept: the swept settings "
                                 f"are {', '.join(axes) or 'none'}")
        if x == y:
            raise ValueError(f"heatmap(): x and y are both {x!r}: give two swept settings")
        if figure is None:
            figure = self._default_figure()
        if not callable(figure):
            if not isinstance(figure, (str, tuple)):
                raise TypeError(f"heatmap(): figure: a column's name or a function is needed, "
                                f"not {type(figure).__name__}")
            if figure not in self.columns or isinstance(self[figure], pd.DataFrame):
                names = ["_".join(c).strip("_") if isinstance(c, tuple) else str(c)
                         for c in self.columns]
                raise ValueError(f"heatmap(): figure={figure!r} is no column of the frame"
                                 f"{_close(str(figure), names)} (with several paths give "
                                 f"(path, figure))")
        ordered = self._best_first()
        pairs = pd.DataFrame({"x": ordered[x].to_numpy(), "y": ordered[y].to_numpy()})
        best = ordered[~pairs.duplicated(keep="first").to_numpy()]
        if callable(figure):
            values = [_number(figure(row), "heatmap(): figure", row) for _, row in
                      best.iterrows()]
            cells = pd.Series(values, index=best.index, dtype=np.float64)
            name = getattr(figure, "__name__", "figure")
        else:
            cells = best[figure]
            name = "_".join(figure) if isinstance(figure, tuple) else figure
        table = pd.DataFrame({x: best[x].to_numpy(), y: best[y].to_numpy(),
                              "cell": cells.to_numpy()})
        grid = self.attrs["grid"]
        # Every swept value on its axis, those the frame has no row of too.
        heat = table.pivot(index=y, columns=x, values="cell")
        heat = heat.reindex(index=pd.Index(grid[y], name=y), columns=pd.Index(grid[x], name=x))
        heat = pd.DataFrame(heat)
        heat.attrs["figure"] = name
        if ax is not None:
            _draw(ax, heat, name)
        return heat


def _by_path(frame):
    """With several paths, the columns as (path, figure): each path's figures
    named as .stats names them, grouped by path; the columns of the
    combination as a whole (the swept settings, lowest_total, ...) have an
    empty figure, so that frame["StepPoints"] is a Series as ever and
    frame["close"] the close path's figures. One path: as it is."""
    if "lowest_total" not in frame.columns:
        return frame
    before, paths, after = [], {}, []
    for column in frame.columns:
        path, _, figure = column.partition("_")
        if path in PATHS and figure in _FIGURE_UNITS:
            paths.setdefault(path, []).append((column, (path, figure)))
        else:
            (after if paths else before).append((column, (column, "")))
    order = before + [entry for entries in paths.values() for entry in entries] + after
    frame = frame[[column for column, _ in order]]
    frame.columns = pd.MultiIndex.from_tuples([key for _, key in order],
                                              names=["path", "figure"])
    return frame


def _draw(ax, heat, name):
    image = ax.imshow(heat.to_numpy(dtype=np.float64), origin="lower", aspect="auto")
    ax.set_xticks(range(len(heat.columns)), [f"{v:g}" for v in heat.columns])
    ax.set_yticks(range(len(heat.index)), [f"{v:g}" for v in heat.index])
    ax.set_xlabel(heat.columns.name)
    ax.set_ylabel(heat.index.name)
    ax.figure.colorbar(image, ax=ax, label=name)


def _close(name, names):
    close = difflib.get_close_matches(name, names, n=4, cutoff=0.5)
    return f"; close names: {', '.join(close)}" if close else ""


def _number(value, what, where):
    """A score as a float: a real number (NaN ranks last), never a bool.
    where: the row (or a function giving it) the message names."""
    if type(value) is float:
        return value
    if isinstance(value, (bool, np.bool_)) or not isinstance(value, numbers.Real):
        row = where() if callable(where) else where
        raise TypeError(f"{what} returned {type(value).__name__}, not a number "
                        f"(for {_where(row)})")
    return float(value)


def _where(row):
    if isinstance(row, dict):
        return ", ".join(f"{k}={v!r}" for k, v in row.items())
    return f"the row ranked {row.name}"


# ---- The constraint ---------------------------------------------------------

def _axis_values(grid):
    """Each swept setting's values as the engine takes them: a switch's as
    ints, a parameter's as floats (as the frame's columns hold them)."""
    axes = []
    for name, values in grid.items():
        if isinstance(values, (int, float, np.integer, np.floating)):
            values = [values]
        if name in _SWITCHES:
            axes.append((name, [int(v) for v in values]))
        else:
            axes.append((name, [float(v) for v in values]))
    return axes


def _kept(grid, constraint):
    """The places in the grid (the first setting varying slowest, as the
    engine numbers them) of the combinations the constraint keeps."""
    if not callable(constraint):
        raise TypeError(f"constraint: a function of a combination's settings (a dict) is "
                        f"needed, not {type(constraint).__name__}")
    axes = _axis_values(grid)
    size = math.prod(len(values) for _, values in axes)
    if size > _MOST_CONSTRAINED:
        raise ValueError(f"constraint: the grid has {size} combinations; a constraint looks at "
                         f"each, so it takes a grid of at most {_MOST_CONSTRAINED}")
    names = [name for name, _ in axes]
    kept = []
    for place, values in enumerate(itertools.product(*(values for _, values in axes))):
        params = dict(zip(names, values))
        verdict = constraint(params)
        if not isinstance(verdict, (bool, np.bool_)):
            raise TypeError(f"constraint returned {type(verdict).__name__}, not True or False "
                            f"(for {_where(params)})")
        if verdict:
            kept.append(place)
    if not kept:
        raise ValueError(f"constraint: it keeps none of the {size} combinations of the grid")
    return np.asarray(kept, dtype=np.uint64), size


# ---- The score --------------------------------------------------------------

def _stats_of(result):
    """Each row's figures as a Result's .stats: (an Index of the names, the
    paths, {path: rows x figures})."""
    names, runs = result.stats()
    return pd.Index(names, dtype=object), list(runs), runs


def _score_name(maximize, names, paths):
    if not isinstance(maximize, str):
        raise TypeError(f"maximize: a figure's name or a function of the stats is needed, not "
                        f"{type(maximize).__name__}")
    if maximize in names:
        return maximize
    if _FIGURE_UNITS.get(maximize) == "time":
        raise ValueError(f"maximize={maximize!r}: a time, not a figure to maximize")
    if _FIGURE_UNITS.get(maximize) == "money":
        raise ValueError(f"maximize={maximize!r}: a figure in money needs point_value")
    close = _close(maximize, list(names))
    raise ValueError(f"maximize={maximize!r} is no figure of the stats" +
                     (close or f"; the figures are {', '.join(names)}"))


def _scores(result, maximize, frame):
    """The score of every row of the result, in its order (the frame's)."""
    names, paths, runs = _stats_of(result)
    if not callable(maximize):
        name = _score_name(maximize, names, paths)
        column = names.get_loc(name)
        # Over several paths the worst of them, as the engine ranks them.
        return np.min(np.stack([runs[p][:, column] for p in paths]), axis=0), name
    scores = np.empty(len(runs[paths[0]]), dtype=np.float64)
    for row in range(len(scores)):
        if len(paths) == 1:
            # Each its own Series (the caller may keep it), over one Index.
            stats = pd.Series(runs[paths[0]][row], index=names, copy=False)
        else:
            stats = pd.DataFrame({p: runs[p][row] for p in paths}, index=names)
        scores[row] = _number(maximize(stats), "maximize",
                              lambda row=row: _settings_of(frame, row))
    return scores, getattr(maximize, "__qualname__", type(maximize).__name__)


def _settings_of(frame, row):
    """The swept settings of the frame's row, to name it in a message."""
    return {name: frame[name].iat[row] for name in frame.attrs.get("grid", {})}


def _ranked_by_score(frame, scores, name):
    """The frame ranked by the score, the highest first (NaN last), rows of
    one score in the engine's order; ranks counted again from 1."""
    order = np.argsort(-scores, kind="stable")
    frame = frame.iloc[order].copy()
    frame["score"] = scores[order]
    frame.index = pd.Index(np.arange(1, len(frame) + 1, dtype=np.int64), name="rank")
    frame.attrs["maximize"] = name
    return frame


def _check_maximize(maximize, rank_by):
    if maximize is None:
        return
    if rank_by != "total":
        raise ValueError("give rank_by= or maximize=, not both: maximize ranks the sweep")
    if not callable(maximize) and not isinstance(maximize, str):
        raise TypeError(f"maximize: a figure's name or a function of the stats is needed, not "
                        f"{type(maximize).__name__}")


# ---- A Dask cluster ---------------------------------------------------------

def _choices(request, part, parts):
    """Part `part` of `parts` of a walk-forward's folds, on a worker: per
    fold (worked, the chosen combination's place or None, its rank)."""
    return _tarnvex._walk_forward_choices(request, part, parts)


def _walk_forward_on(client, request, show):
    """A walk-forward's folds shared out among the cluster's workers, each
    part choosing on its folds (every combination on their windows); the
    folds' choices then given to a walk-forward here, which replays the
    chosen combinations alone. The request, with the choices, to run."""
    _check_client(client)
    parts = max(1, len(client.scheduler_info().get("workers", {})))
    shared = _shared(client, request)
    futures = [client.submit(_choices, shared, k, parts, pure=False)
               for k in range(1, parts + 1)]
    worked = _gather(client, futures, show, "walking forward")
    choices = []
    for fold in range(len(worked[0])):
        [choice] = [part[fold] for part in worked if part[fold][0]]
        choices.append(choice[1:])
    return dict(request, fold_choices=choices)


def _part(request, part, parts):
    """Part `part` of `parts` of the sweep, on a worker: the part's text."""
    request = dict(request, options=list(request["options"]) + [("shard", f"{part}/{parts}")])
    return _tarnvex._sweep_part(request)


def _combinations(request, grid):
    """How many combinations the sweep replays: the most parts it takes."""
    size = math.prod(len(values) for _, values in _axis_values(grid))
    if "kept" in request:
        size = len(request["kept"])
    options = dict(request["options"])
    if options.get("search") == "random" and options.get("budget") is not None:
        return min(size, int(options["budget"]))
    return size


def _check_client(client):
    try:
        from distributed import Client
    except ImportError:  # pragma: no cover - distributed is installed where clients exist
        raise TypeError("client: a distributed.Client is needed (python3-distributed)") from None
    if not isinstance(client, Client):
        raise TypeError(f"client: a distributed.Client is needed, not {type(client).__name__}")


def _shared(client, request):
    """The request as the workers take it: prices given as a frame (and
    orders as arrays) sent to every worker once; a path is read there."""
    if "columns" not in request and "order_times" not in request:
        return request
    [future] = client.scatter([request], broadcast=True, hash=False)
    return future


def _sweep_on(client, request, grid, show):
    """The sweep run in parts on the cluster's workers, merged here."""
    _check_client(client)
    workers = max(1, len(client.scheduler_info().get("workers", {})))
    parts = max(1, min(workers, _combinations(request, grid)))
    shared = _shared(client, request)
    futures = [client.submit(_part, shared, k, parts, pure=False) for k in range(1, parts + 1)]
    return _tarnvex._merge_parts(_gather(client, futures, show, "sweeping"))


def _gather(client, futures, show, doing):
    """The parts' results in order, the progress shown as each comes back."""
    try:
        if show is not None:
            from distributed import as_completed
            for done, _ in enumerate(as_completed(futures), start=1):
                show(doing, done, len(futures))
        return client.gather(futures)
    except BaseException:
        # Ctrl-C, or a part that failed: the other parts stop too.
        client.cancel(futures)
        raise

