"""A sweep and a walk-forward on a Dask cluster (a LocalCluster of two
worker processes on the loopback interface) give what one process gives:
the frame equal, every figure to the bit."""

import pandas as pd
import pytest

import tarnvex

distributed = pytest.importorskip("distributed")

# Debian's distributed starts its loop as tornado no longer wishes.
pytestmark = pytest.mark.filterwarnings("ignore:make_current is deprecated:DeprecationWarning")

GRID = {"StepPoints": [30, 40, 50, 60, 70], "UseTrailing": [False, True]}


@pytest.fixture(scope="module")
def client():
    with distributed.LocalCluster(n_workers=2, threads_per_worker=1, processes=True,
                                  host="127.0.0.1", dashboard_address=None) as cluster, \
            distributed.Client(cluster) as client:
        yield client


def _ticks(sample):
    return pd.read_csv(sample / "ticks.csv", index_col="time", parse_dates=["time"],
                       float_precision="round_trip")


def _equal(one, many):
    assert type(many) is tarnvex.Sweep
    pd.testing.assert_frame_equal(many, one, check_exact=True)
    assert many.attrs == one.attrs


@pytest.mark.parametrize("arguments", [
    {"neighbours": True, "rank_by": "profit-factor"},
    {"maximize": lambda stats: stats["total_points"] / max(stats["orders"], 1.0)},
    {"search": "random", "budget": 7, "seed": 3, "min_orders": 1},
    {"constraint": lambda p: p["StepPoints"] < 65 and p["StepPoints"] != 40,
     "maximize": "profit_factor", "neighbours": True},
    {"constraint": lambda p: p["UseTrailing"] == 1, "search": "random", "budget": 4, "seed": 9},
])
def test_a_sweep_of_a_file_on_the_cluster_is_one_process(sample, client, arguments):
    run = dict(prices=sample / "ticks.csv", settings=sample / "stealth.toml", grid=GRID,
               orders=sample / "orders.csv", **arguments)
    _equal(tarnvex.sweep(**run), tarnvex.sweep(**run, client=client))


def test_a_sweep_of_a_frame_and_orders_in_memory_on_the_cluster_is_one_process(sample, client):
    orders = pd.read_csv(sample / "orders.csv")
    run = dict(prices=_ticks(sample), settings=sample / "step.toml", grid=GRID, orders=orders)
    _equal(tarnvex.sweep(**run), tarnvex.sweep(**run, client=client))


def test_bars_on_every_path_on_the_cluster_are_one_process(sample, client):
    run = dict(prices=sample / "bars-1m.csv", settings=sample / "fibonacci.toml",
               grid={"StepPoints": [30, 60, 90]}, orders=sample / "orders.csv", path="all")
    _equal(tarnvex.sweep(**run), tarnvex.sweep(**run, client=client))


@pytest.mark.parametrize("prices, arguments", [
    ("bars-1m.csv", {}),
    ("ticks", {}),
    ("ticks.csv", {"min_orders": 2, "rank_by": "sqn", "step": "1d", "train": "2d",
                   "constraint": lambda p: p["StepPoints"] != 50}),
])
def test_a_walk_forward_on_the_cluster_is_one_process(sample, client, prices, arguments,
                                                      tmp_path):
    prices = _ticks(sample) if prices == "ticks" else sample / prices
    run = dict(prices=prices, settings=sample / "stealth.toml", grid=GRID,
               orders=sample / "orders.csv", train="1d", test="1d")
    run.update(arguments)
    one = tarnvex.walk_forward(**run)
    many = tarnvex.walk_forward(**run, client=client)
    assert many == one
    pd.testing.assert_frame_equal(many.folds, one.folds, check_exact=True)
    pd.testing.assert_series_equal(many.stats, one.stats, check_exact=True)
    pd.testing.assert_series_equal(many.equity, one.equity, check_exact=True)
    # The folds chose on the workers; the walk-forward is this process's.
    assert many.folds["StepPoints"].notna().any()
    many.report(tmp_path / "walk.html")
    assert (tmp_path / "walk.html").stat().st_size > 1000


def test_what_the_cluster_does_not_take_is_refused(sample, client, tmp_path):
    run = dict(prices=sample / "ticks.csv", settings=sample / "stealth.toml", grid=GRID,
               orders=sample / "orders.csv", client=client)
    with pytest.raises(ValueError, match="report="):
        tarnvex.sweep(**run, report=tmp_path / "r.html")
    with pytest.raises(TypeError, match="distributed.Client"):
        tarnvex.sweep(**dict(run, client="tcp://127.0.0.1:8786"))
    # An error on a worker is the engine's, in Python's words.
    with pytest.raises(tarnvex.UsageError, match="spread") as refused:
        tarnvex.sweep(**run, spread=-1)
    assert refused.value.option == "spread"
