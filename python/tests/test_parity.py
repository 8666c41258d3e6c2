"""What the command line takes, Python takes in pandas' words: windows as
pandas lengths, every listed path by name, and a sweep that keeps nothing
says so."""

import datetime
import warnings

import numpy as np
import pandas as pd
import pytest

import tarnvex


def _walk(sample, **windows):
    try:
        return tarnvex.walk_forward(sample / "ticks.csv", sample / "stealth.toml",
                                    {"StepPoints": [40, 60]}, sample / "orders.csv",
                                    **windows).to_json()
    except tarnvex.UsageError as error:
        return ("refused", str(error))


@pytest.mark.parametrize("pandas_form, engine_form", [
    ({"train": "2D", "test": "1D"}, {"train": "2d", "test": "1d"}),
    ({"train": pd.Timedelta(days=2), "test": datetime.timedelta(days=1)},
     {"train": "2d", "test": "1d"}),
    ({"train": np.timedelta64(3, "D"), "test": "1D", "step": pd.offsets.Day(2)},
     {"train": "3d", "test": "1d", "step": "2d"}),
    ({"train": "1W", "test": "1D"}, {"train": "1w", "test": "1d"}),
    ({"train": pd.DateOffset(months=1), "test": "1D"}, {"train": "1m", "test": "1d"}),
])
def test_windows_as_pandas_gives_them_are_the_engines(sample, pandas_form, engine_form):
    assert _walk(sample, **pandas_form) == _walk(sample, **engine_form)


@pytest.mark.parametrize("train, words", [
    ("3M", "a month has no fixed length"),
    (pd.offsets.MonthBegin(2), "a month has no fixed length"),
    (pd.Timedelta(hours=36), "whole days"),
    ("36H", "whole days"),
])
def test_windows_the_engine_has_not_are_refused_clearly(sample, train, words):
    with pytest.raises(tarnvex.UsageError, match=words) as refused:
        tarnvex.walk_forward(sample / "ticks.csv", sample / "stealth.toml",
                             {"StepPoints": [40, 60]}, sample / "orders.csv", train=train,
                             test="1d")
    assert refused.value.option == "train"


def test_every_listed_path_is_a_result_of_its_own(sample):
    ticks = tarnvex.replay(sample / "ticks.csv", sample / "stealth.toml", sample / "orders.csv")
    bars = tarnvex.replay(sample / "bars-1m.csv", sample / "fibonacci.toml",
                          sample / "orders.csv", path="all")
    for result in (ticks, bars):
        for path in result.paths:
            one = result[path]
            assert one.paths == [path]
            assert one.stats.dtype == np.float64
    assert ticks["ticks"] == ticks
    with pytest.raises(KeyError):
        ticks["olhc"]


def test_a_sweep_that_min_orders_empties_warns(sample):
    grid = {"StepPoints": [40, 60]}
    with pytest.warns(UserWarning, match="min_orders=1000 left out every one of the 2"):
        frame = tarnvex.sweep(sample / "ticks.csv", sample / "stealth.toml", grid,
                              sample / "orders.csv", min_orders=1000)
    assert frame.empty
    with warnings.catch_warnings():
        warnings.simplefilter("error")
        assert len(tarnvex.sweep(sample / "ticks.csv", sample / "stealth.toml", grid,
                                 sample / "orders.csv", min_orders=1)) == 2
