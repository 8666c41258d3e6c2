"""The one schema of the results: every column and figure typed as pandas
users compute with it, times to the microsecond, Results that pickle, and
a progress bar only when asked for."""

import pickle

import numpy as np
import pandas as pd
import pytest

import tarnvex

_TIME = "datetime64[ns, UTC]"


def _ticks(sample):
    return pd.read_csv(sample / "ticks.csv", index_col="time", parse_dates=["time"],
                       float_precision="round_trip")


def _figures(unit):
    return {name for name, u, _, _ in tarnvex._tarnvex.FIGURES if u == unit}


@pytest.fixture(scope="module")
def ticks_run(sample):
    return tarnvex.replay(sample / "ticks.csv", sample / "safe.toml", sample / "orders.csv",
                          point_value=10.0)


@pytest.fixture(scope="module")
def bars_run(sample):
    return tarnvex.replay(sample / "bars-1m.csv", sample / "fibonacci.toml", sample / "orders.csv",
                          path=["olhc", "close"])


@pytest.fixture(scope="module")
def walk(sample):
    return tarnvex.walk_forward(sample / "ticks.csv", sample / "stealth.toml",
                                {"StopLossPoints": [100, 200], "UseTrailing": [0, 1]},
                                sample / "orders.csv", train="2d", test="1d", min_orders=2)


_ORDER_DTYPES = {"side": object, "opened": bool, "open_time": _TIME, "open_price": np.float64,
                 "close_time": _TIME, "close_price": np.float64, "duration": "timedelta64[ns]",
                 "reason": object, "not_opened_reason": object, "profit_points": np.float64,
                 "profit_money": np.float64,
                 "commission_points": np.float64, "mae_points": np.float64, "mae_time": _TIME,
                 "mfe_points": np.float64, "mfe_time": _TIME, "mae_money": np.float64,
                 "mfe_money": np.float64, "changes": np.int64, "refusals": np.int64}


def test_every_column_of_the_orders_has_its_type(ticks_run):
    orders = ticks_run.orders
    assert {name: orders[name].dtype for name in orders} == \
        {name: np.dtype(t) if t != _TIME else pd.DatetimeTZDtype(tz="UTC")
         for name, t in _ORDER_DTYPES.items()}
    pd.testing.assert_series_equal(orders["duration"],
                                   orders["close_time"] - orders["open_time"],
                                   check_names=False)


@pytest.mark.parametrize("which", ["ticks", "bars", "walk"])
def test_every_figure_is_typed_and_named_by_the_table(which, ticks_run, bars_run, walk):
    run = {"ticks": ticks_run, "bars": bars_run, "walk": walk}[which]
    stats, times, durations = run.stats, run.times, run.durations
    if which == "bars":
        assert list(stats.columns) == ["olhc", "close"]
        assert all(stats[path].dtype == np.float64 for path in stats)
        assert all(times[path].dtype == _TIME for path in times)
        assert all(durations[path].dtype == "timedelta64[ns]" for path in durations)
    else:
        assert (stats.dtype, times.dtype, durations.dtype) == \
            (np.float64, _TIME, "timedelta64[ns]")
    assert set(times.index) == _figures("time")
    assert set(durations.index) == _figures("seconds") & set(stats.index)
    assert not set(stats.index) & _figures("time")
    # A figure of the table is named as the table names it.
    if which != "walk":
        assert set(stats.index) | set(times.index) <= {n for n, *_ in tarnvex._tarnvex.FIGURES}
    # Counts are whole numbers held exactly.
    counts = [n for n in _figures("count") if n in stats.index]
    values = stats.loc[counts].to_numpy()
    assert counts and np.array_equal(values, np.round(values))


def test_the_sweeps_columns_are_the_stats_names_without_a_path_for_one(sample, ticks_run):
    bars = tarnvex.sweep(sample / "bars-1m.csv", sample / "fibonacci.toml",
                         {"StopLossPoints": [100, 200], "UseTrailing": [False, True]},
                         sample / "orders.csv")
    assert not [c for c in bars.columns if c.startswith(tarnvex.PATHS)]
    figures = {n for n, _, _, in_sweep in tarnvex._tarnvex.FIGURES if in_sweep} - \
        {"total_money", "max_drawdown_money", "max_drawdown_mtm_money"}
    assert figures <= set(bars.columns)
    assert figures <= set(ticks_run.stats.index) | set(ticks_run.times.index)
    for name in bars.columns:
        unit = tarnvex._tarnvex.FIGURES and {n: u for n, u, _, _ in
                                             tarnvex._tarnvex.FIGURES}.get(name)
        expected = {"count": np.int64, "time": pd.DatetimeTZDtype(tz="UTC")}.get(
            unit, np.float64)
        if name == "UseTrailing":
            expected = np.int64
        assert bars[name].dtype == expected, name
    several = tarnvex.sweep(sample / "bars-1m.csv", sample / "fibonacci.toml",
                            {"StopLossPoints": [100, 200]}, sample / "orders.csv",
                            path=["olhc", "close"])
    # A path level only with several paths: each path's figures named as .stats.
    assert several.columns.names == ["path", "figure"]
    assert list(several["olhc"].columns) == list(several["close"].columns)
    assert figures <= set(several["close"].columns) <= set(ticks_run.stats.index) | set(
        ticks_run.times.index)
    assert several["StopLossPoints"].dtype == np.float64
    assert several["close"]["orders"].dtype == np.int64
    assert several["olhc", "max_drawdown_start"].dtype == pd.DatetimeTZDtype(tz="UTC")
    assert several["lowest_total"].tolist() == \
        np.minimum(several["olhc", "total_points"], several["close", "total_points"]).tolist()


def test_the_walk_forwards_folds_are_typed(walk):
    folds = walk.folds
    for name in ("train_from", "train_to", "test_from", "test_to",
                 "in_sample_max_drawdown_start", "out_of_sample_max_drawdown_end"):
        assert folds[name].dtype == _TIME, name
    assert folds["out_of_sample_total_points"].dtype == np.float64
    # Folds that chose nothing (the weekend's) leave NA, never an object column.
    assert folds["choice_changed"].dtype == "boolean" and folds["choice_changed"].isna().any()
    assert not [n for n in folds if folds[n].dtype == object]


def test_times_keep_their_microseconds(sample):
    # Ticks a fraction of a millisecond apart: the orders' times are the
    # index's own, not rounded to the millisecond.
    ticks = _ticks(sample).iloc[:2000]
    ticks.index = ticks.index + pd.to_timedelta(np.arange(len(ticks)) * 7 + 123_457, unit="us")
    result = tarnvex.replay(ticks, sample / "stealth.toml", open="buy")
    order = result.orders.iloc[0]
    assert order["open_time"] == ticks.index[0]
    assert order["close_time"] in ticks.index


def test_action_codes_are_an_int_enum():
    assert [int(a) for a in tarnvex.Action] == \
        [tarnvex.ACTION_NONE, tarnvex.ACTION_MODIFY, tarnvex.ACTION_CLOSE]
    assert tarnvex.Action.CLOSE == tarnvex.ACTION_CLOSE
    snapshots = np.zeros((1, len(tarnvex.SNAPSHOT_SLOTS)))
    action = tarnvex.safe_mode(np.zeros(len(tarnvex.FLAG_SLOTS), np.int32),
                               np.zeros(len(tarnvex.PARAM_SLOTS)), snapshots, 0)
    assert isinstance(action, np.ndarray) and action.dtype == np.int32
    assert tarnvex.Action(int(action[0])) in tarnvex.Action


# ---- Pickling -------------------------------------------------------------

@pytest.mark.parametrize("which", ["ticks", "bars"])
def test_a_result_pickles_and_unpickles_equal(which, ticks_run, bars_run):
    result = {"ticks": ticks_run, "bars": bars_run}[which]
    back = pickle.loads(pickle.dumps(result))
    assert back == result and back.paths == result.paths
    assert back.to_json() == result.to_json() and back.text() == result.text()
    for name in ("orders", "events", "by_exit_reason", "equity", "equity_mtm"):
        pd.testing.assert_frame_equal(pd.DataFrame(getattr(back, name)),
                                      pd.DataFrame(getattr(result, name)))
    for name in ("stats", "times", "durations"):
        pd.testing.assert_frame_equal(pd.DataFrame(getattr(back, name)),
                                      pd.DataFrame(getattr(result, name)))
    pd.testing.assert_frame_equal(back.breakdown("week"), result.breakdown("week"))
    for path in result.paths:
        assert back[path] == result[path]
        pd.testing.assert_frame_equal(back[path].orders, result[path].orders)
    with pytest.raises(ValueError, match="unpickled"):
        back.chart("never.svg")


def test_a_walk_forward_and_a_sweep_pickle_and_unpickle_equal(sample, walk):
    back = pickle.loads(pickle.dumps(walk))
    assert back == walk
    pd.testing.assert_frame_equal(back.folds, walk.folds)
    pd.testing.assert_series_equal(back.stats, walk.stats)
    pd.testing.assert_series_equal(back.times, walk.times)
    frame = tarnvex.sweep(sample / "ticks.csv", sample / "stealth.toml",
                          {"MaxLossPoints": range(50, 500, 10)}, sample / "orders.csv",
                          search="random", budget=5, seed=2)
    again = pickle.loads(pickle.dumps(frame))
    pd.testing.assert_frame_equal(again, frame)
    assert again.attrs == frame.attrs and again.attrs["search"]["seed"] == 2


# ---- Progress -------------------------------------------------------------

def _runs(sample):
    common = (sample / "ticks.csv", sample / "stealth.toml")
    return {
        "replay": lambda **k: tarnvex.replay(*common, sample / "orders.csv", **k),
        "sweep": lambda **k: tarnvex.sweep(*common, {"StepPoints": [40, 60]},
                                           sample / "orders.csv", **k),
        "walk_forward": lambda **k: tarnvex.walk_forward(*common, {"StepPoints": [40, 60]},
                                                         sample / "orders.csv", train="2d",
                                                         test="1d", **k),
    }


@pytest.mark.parametrize("run", ["replay", "sweep", "walk_forward"])
def test_progress_is_shown_only_when_asked_for(sample, capfd, run):
    make = _runs(sample)[run]
    quiet = make()
    assert capfd.readouterr() == ("", "")
    shown = make(progress=True)
    out, err = capfd.readouterr()
    assert out == "" and "100%" in err, err
    # The same run either way.
    assert shown.to_json() == quiet.to_json() if run != "sweep" else \
        shown.equals(quiet)
    with pytest.raises(TypeError, match="progress"):
        make(progress="yes")


def test_the_marked_equity_is_typed(ticks_run, bars_run):
    for result in (ticks_run, bars_run):
        frame = result.equity_mtm
        assert len(frame) > 0
        times = frame.index.get_level_values("time")
        assert times.dtype == _TIME
        for path in result.paths:
            assert result[path].equity_mtm.index.is_monotonic_increasing, path
        assert frame["mtm_points"].dtype == np.float64
        assert frame["mtm_low_points"].dtype == np.float64
        assert set(frame["kind"]) == {"close", "minute"}
        assert (frame["mtm_low_points"] <= frame["mtm_points"]).all()
