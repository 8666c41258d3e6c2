"""The optimiser's sweep: a score of the caller's and a constraint, checked
against replays of each kept combination; the heatmap against a pivot made
by hand; the errors in Python's words."""

import math
import pickle
import tomllib

import numpy as np
import pandas as pd
import pytest

import tarnvex

GRID = {"StepPoints": [30, 45, 60], "UseTrailing": [False, True],
        "StopLossPoints": [150, 250]}


def _settings(sample, name="stealth.toml"):
    with open(sample / name, "rb") as file:
        return tomllib.load(file)


def _sweep(sample, **arguments):
    return tarnvex.sweep(sample / "ticks.csv", sample / "stealth.toml", GRID,
                         sample / "orders.csv", **arguments)


def _net(stats):
    return stats["total_points"] - 0.5 * stats["max_drawdown_points"]


def _apart(params):
    return params["StepPoints"] * 4 < params["StopLossPoints"] or bool(params["UseTrailing"])


def test_a_callable_score_and_a_constraint_rank_the_replays_of_the_kept_combinations(sample):
    seen = []

    def constraint(params):
        seen.append(dict(params))
        return _apart(params)

    frame = _sweep(sample, maximize=_net, constraint=constraint)
    # Asked once of each combination of the grid, the switch as the frame holds it.
    assert len(seen) == 12
    assert {type(p["UseTrailing"]) for p in seen} == {int}
    assert {type(p["StepPoints"]) for p in seen} == {float}
    kept = [p for p in seen if _apart(p)]
    assert len(frame) == len(kept) == 10
    assert sorted(map(tuple, frame[list(GRID)].to_numpy().tolist())) == \
        sorted(tuple(p.values()) for p in kept)
    # Each row: the figures and the score of a replay of its combination.
    base = _settings(sample)
    for rank, row in frame.iterrows():
        settings = dict(base, **{name: row[name] for name in GRID})
        settings["UseTrailing"] = bool(settings["UseTrailing"])
        replayed = tarnvex.replay(sample / "ticks.csv", settings, sample / "orders.csv")
        assert row["total_points"] == replayed.stats["total_points"]
        assert row["sqn"] == replayed.stats["sqn"] or math.isnan(row["sqn"])
        assert row["score"] == _net(replayed.stats), rank
    # Ranked by the score, the highest first; ranks from 1 again.
    assert list(frame.index) == list(range(1, 11))
    assert frame["score"].is_monotonic_decreasing
    assert frame.attrs["maximize"] == "_net"
    assert frame.attrs["grid"] == {"StepPoints": [30.0, 45.0, 60.0], "UseTrailing": [0, 1],
                                   "StopLossPoints": [150.0, 250.0]}


def test_the_callable_gets_the_stats_a_result_has(sample):
    given = []
    _sweep(sample, maximize=lambda stats: given.append(stats) or 0.0,
           constraint=lambda p: p["StepPoints"] == 60 and p["StopLossPoints"] == 150
           and p["UseTrailing"] == 1)
    settings = dict(_settings(sample), StepPoints=60, StopLossPoints=150, UseTrailing=True)
    replayed = tarnvex.replay(sample / "ticks.csv", settings, sample / "orders.csv").stats
    [stats] = given
    pd.testing.assert_series_equal(stats, replayed, check_names=False)


def test_a_named_figure_ranks_as_sorting_by_it_does(sample):
    whole = _sweep(sample)
    frame = _sweep(sample, maximize="recovery_factor")
    order = whole.sort_values("recovery_factor", ascending=False, kind="stable",
                              na_position="last")
    assert frame["recovery_factor"].tolist() == order["recovery_factor"].tolist()
    assert frame["score"].equals(frame["recovery_factor"])
    # Lower is better for a drawdown, but maximize maximizes.
    worst = _sweep(sample, maximize="max_drawdown_points")
    assert worst["max_drawdown_points"].iloc[0] == whole["max_drawdown_points"].max()


def test_with_several_paths_a_named_score_is_the_worst_of_them(sample):
    frame = tarnvex.sweep(sample / "bars-1m.csv", sample / "stealth.toml",
                          {"StepPoints": [30, 60]}, sample / "orders.csv",
                          path=["ohlc", "close"], maximize="total_points")
    assert frame["score"].tolist() == frame["lowest_total"].tolist()
    frame = tarnvex.sweep(sample / "bars-1m.csv", sample / "stealth.toml",
                          {"StepPoints": [30, 60]}, sample / "orders.csv",
                          path=["ohlc", "close"],
                          maximize=lambda stats: stats.loc["orders"].sum())
    assert (frame["score"] == frame["ohlc", "orders"] + frame["close", "orders"]).all()


@pytest.mark.parametrize("arguments, error, words", [
    ({"maximize": "total_point"}, ValueError, "close names: total_points"),
    ({"maximize": "max_drawdown_start"}, ValueError, "a time"),
    ({"maximize": 3}, TypeError, "a figure's name or a function"),
    ({"maximize": lambda stats: "high"}, TypeError, "returned str, not a number"),
    ({"maximize": lambda stats: stats}, TypeError, "returned Series, not a number"),
    ({"maximize": lambda stats: True}, TypeError, "returned bool"),
    ({"maximize": "sqn", "rank_by": "sqn"}, ValueError, "not both"),
    ({"constraint": lambda p: 1}, TypeError, "returned int, not True or False"),
    ({"constraint": lambda p: False}, ValueError, "keeps none of the 12"),
    ({"constraint": "StepPoints < 40"}, TypeError, "a function"),
])
def test_bad_scores_and_constraints_are_refused_in_pythons_words(sample, arguments, error, words):
    with pytest.raises(error, match=words):
        _sweep(sample, **arguments)


def test_a_constraint_keeps_a_random_search_to_its_combinations(sample):
    frame = _sweep(sample, search="random", budget=3, seed=5,
                   constraint=lambda p: p["UseTrailing"] == 1)
    assert len(frame) == 3
    assert (frame["UseTrailing"] == 1).all()


def test_min_orders_that_leaves_nothing_warns_with_a_score_too(sample):
    with pytest.warns(UserWarning, match="left out every one"):
        frame = _sweep(sample, min_orders=10_000, maximize=_net)
    assert frame.empty


def _by_hand(frame, x, y, figure):
    """For each (x, y) the row of the highest score over the third axis."""
    cells = {}
    for _, row in frame.iterrows():
        key = (row[y], row[x])
        if key not in cells or row["score"] > cells[key][0]:
            cells[key] = (row["score"], row[figure])
    return cells


def test_the_heatmap_takes_the_best_over_the_other_axes(sample):
    frame = _sweep(sample, maximize=_net)
    heat = frame.heatmap("StepPoints", "StopLossPoints", figure="total_points")
    assert list(heat.columns) == [30.0, 45.0, 60.0] and heat.columns.name == "StepPoints"
    assert list(heat.index) == [150.0, 250.0] and heat.index.name == "StopLossPoints"
    for (y, x), (_, value) in _by_hand(frame, "StepPoints", "StopLossPoints",
                                       "total_points").items():
        assert heat.loc[y, x] == value
    # The score by default; a function of the best row.
    score = frame.heatmap("UseTrailing", "StepPoints")
    for (y, x), (best, _) in _by_hand(frame, "UseTrailing", "StepPoints", "score").items():
        assert score.loc[y, x] == best
    wins = frame.heatmap("StepPoints", "UseTrailing",
                         figure=lambda row: row["wins"] / max(row["orders"], 1))
    assert wins.attrs["figure"] == "<lambda>"
    # A constrained-out cell is NaN; each swept value keeps its place.
    kept = _sweep(sample, maximize=_net, constraint=lambda p: p["StepPoints"] != 45)
    holes = kept.heatmap("StepPoints", "StopLossPoints")
    assert list(holes.columns) == [30.0, 45.0, 60.0]
    assert holes[45.0].isna().all() and holes[30.0].notna().all()


def test_without_a_score_the_heatmap_takes_the_rank(sample):
    frame = _sweep(sample, rank_by="profit-factor")
    heat = frame.heatmap("StepPoints", "StopLossPoints")
    best = frame.sort_index().drop_duplicates(["StepPoints", "StopLossPoints"])
    for _, row in best.iterrows():
        assert heat.loc[row["StopLossPoints"], row["StepPoints"]] == row["profit_factor"] or \
            math.isnan(row["profit_factor"])


@pytest.mark.parametrize("x, y, words", [
    ("StepPoint", "UseTrailing", "is not swept"),
    ("StepPoints", "StepPoints", "both"),
])
def test_the_heatmap_refuses_axes_that_are_not_two_swept_settings(sample, x, y, words):
    with pytest.raises(ValueError, match=words):
        _sweep(sample).heatmap(x, y)


def test_the_sweep_is_a_dataframe_that_pickles_equal(sample):
    frame = _sweep(sample, maximize="sqn", constraint=_apart)
    assert isinstance(frame, pd.DataFrame) and isinstance(frame, tarnvex.Sweep)
    again = pickle.loads(pickle.dumps(frame))
    assert type(again) is tarnvex.Sweep
    pd.testing.assert_frame_equal(again, frame)
    assert again.attrs == frame.attrs and "grid" in again.attrs
    # A part of it is a Sweep still, with its heatmap.
    part = frame[frame["UseTrailing"] == 1]
    assert isinstance(part, tarnvex.Sweep)
    assert part.heatmap("StepPoints", "StopLossPoints").shape == (2, 3)


def test_the_heatmap_draws_on_an_axes(sample):
    matplotlib = pytest.importorskip("matplotlib")
    matplotlib.use("Agg")
    import matplotlib.pyplot as plt
    figure, ax = plt.subplots()
    heat = _sweep(sample, maximize=_net).heatmap("StepPoints", "StopLossPoints", ax=ax)
    assert ax.get_xlabel() == "StepPoints" and ax.get_ylabel() == "StopLossPoints"
    assert np.array_equal(ax.images[0].get_array().filled(np.nan), heat.to_numpy(),
                          equal_nan=True)
    plt.close(figure)


def test_several_paths_have_a_path_level_and_a_heatmap_per_path(sample):
    frame = tarnvex.sweep(sample / "bars-1m.csv", sample / "stealth.toml",
                          {"StepPoints": [30, 60], "StopLossPoints": [150, 250]},
                          sample / "orders.csv", path=["ohlc", "close"], maximize="total_points")
    assert frame.columns.names == ["path", "figure"]
    one = tarnvex.sweep(sample / "bars-1m.csv", sample / "stealth.toml",
                        {"StepPoints": [30, 60], "StopLossPoints": [150, 250]},
                        sample / "orders.csv", path="close", maximize="total_points")
    # The close path's figures are those of a sweep of that path alone.
    again = frame.sort_values([("StepPoints", ""), ("StopLossPoints", "")])
    alone = one.sort_values(["StepPoints", "StopLossPoints"])
    for name in alone.columns.drop(["StepPoints", "StopLossPoints", "score"]):
        pd.testing.assert_series_equal(again["close", name].reset_index(drop=True),
                                       alone[name].reset_index(drop=True), check_names=False)
    heat = frame.heatmap("StepPoints", "StopLossPoints", figure=("close", "total_points"))
    assert heat.attrs["figure"] == "close_total_points"
    assert frame.heatmap("StepPoints", "StopLossPoints").shape == (2, 2)
    with pytest.raises(ValueError, match=r"give \(path, figure\)"):
        frame.heatmap("StepPoints", "StopLossPoints", figure="total_points")
    again = pickle.loads(pickle.dumps(frame))
    pd.testing.assert_frame_equal(again, frame)


def test_a_walk_forwards_constraint_is_the_walk_forward_of_the_grid_it_keeps(sample):
    run = dict(prices=sample / "bars-1m.csv", settings=sample / "stealth.toml",
               orders=sample / "orders.csv", train="1d", test="1d")
    kept = tarnvex.walk_forward(grid={"StepPoints": [30, 40, 50, 60]},
                                constraint=lambda p: p["StepPoints"] != 40, **run)
    smaller = tarnvex.walk_forward(grid={"StepPoints": [30, 50, 60]}, **run)
    pd.testing.assert_series_equal(kept.stats, smaller.stats, check_exact=True)
    pd.testing.assert_series_equal(kept.folds["StepPoints"], smaller.folds["StepPoints"])
    assert 40.0 not in set(kept.folds["StepPoints"])
