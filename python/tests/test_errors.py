"""Every bad input is an exception of its type, with its place and the
command line's message."""

import numpy as np
import pandas as pd
import pytest

import tarnvex


def _frame(bid, ask, times=None):
    index = pd.DatetimeIndex(times or ["2024-03-07T00:00:00", "2024-03-07T00:00:01",
                                       "2024-03-07T00:00:02"][:len(bid)])
    return pd.DataFrame({"bid": bid, "ask": ask}, index=index)


CASES = [
    # what, prices, other arguments, error, file, line, column, message
    ("the bid above the ask in memory", lambda s, d: _frame([1.1, 1.3, 1.1], [1.2, 1.2, 1.2]),
     {}, tarnvex.InputError, "DataFrame", 2, 2, "the bid 1.3 is above the ask 1.2"),
    ("a time that goes backwards in memory",
     lambda s, d: _frame([1.1, 1.1], [1.2, 1.2], ["2024-03-07T00:00:02", "2024-03-07T00:00:01"]),
     {}, tarnvex.InputError, "DataFrame", 2, 1, "goes backwards"),
    ("a row of a file", lambda s, d: _file(d, "time,bid,ask\n2024-03-07T00:00:00Z,1.1,x\n"), {},
     tarnvex.InputError, "prices.csv", 2, 26, "the ask 'x' is not a number"),
    ("a file that is not there", lambda s, d: d / "none.csv", {}, tarnvex.InputError,
     "none.csv", 0, 0, "cannot open"),
    ("a settings file's line", lambda s, d: s / "ticks.csv",
     {"settings": lambda s, d: _file(d, "UseStealth = maybe\n", "bad.toml")},
     tarnvex.InputError, "bad.toml", 1, None, ""),
    ("a setting left out", lambda s, d: s / "ticks.csv", {"settings": {"UseStealth": True}},
     tarnvex.UsageError, None, None, None, "missing settings"),
    ("an unknown setting", lambda s, d: s / "ticks.csv",
     {"settings": lambda s, d: {**_all(), "Luck": 1}}, tarnvex.UsageError, None, None, None,
     "unknown setting 'Luck'"),
    ("a path for ticks", lambda s, d: s / "ticks.csv", {"path": "ohlc"}, tarnvex.UsageError,
     None, None, None, "path applies to bar files"),
    ("an unknown path", lambda s, d: s / "bars-1m.csv", {"path": "sideways"},
     tarnvex.UsageError, None, None, None, "'sideways' is none of"),
    ("a negative spread", lambda s, d: s / "ticks.csv", {"spread": -1}, tarnvex.UsageError,
     None, None, None, "spread=-1: the spread is"),
    ("a point value of zero", lambda s, d: s / "ticks.csv", {"point_value": 0},
     tarnvex.UsageError, None, None, None, "point_value must be a number above zero"),
    ("trades without a spread", lambda s, d: pd.DataFrame(
        {"price": [1.0, 1.1]}, index=pd.DatetimeIndex(["2024-03-07", "2024-03-08"])), {},
     tarnvex.UsageError, None, None, None, "is a trades file"),
    ("columns of no kind", lambda s, d: pd.DataFrame(
        {"volume": [1.0]}, index=pd.DatetimeIndex(["2024-03-07"])), {}, tarnvex.UsageError,
     None, None, None, "give bid and ask"),
    ("a type of order", lambda s, d: s / "ticks.csv",
     {"orders": [("2024-03-07T08:00:00Z", "hold")]}, tarnvex.UsageError, None, None, None,
     "neither buy nor sell"),
    ("no orders", lambda s, d: s / "ticks.csv", {"orders": None}, tarnvex.UsageError, None,
     None, None, "say which orders to open"),
    ("prices of no index of times", lambda s, d: pd.DataFrame({"bid": [1.0], "ask": [1.1]}),
     {}, TypeError, None, None, None, "DatetimeIndex"),
    ("a spread that is no number", lambda s, d: s / "ticks.csv", {"spread": "2"}, TypeError,
     None, None, None, "spread: a number"),
]


def _file(folder, text, name="prices.csv"):
    path = folder / name
    path.write_text(text)
    return path


def _all():
    values = {name: 0.0 for name in tarnvex.SETTINGS}
    values["PointSize"] = 0.00001
    return values


@pytest.mark.parametrize("case", CASES, ids=[case[0] for case in CASES])
def test_each_bad_input_is_its_error(case, sample, tmp_path):
    _, prices, arguments, error, file, line, column, message = case
    arguments = {key: value(sample, tmp_path) if callable(value) else value
                 for key, value in arguments.items()}
    settings = arguments.pop("settings", _all())
    orders = arguments.pop("orders", sample / "orders.csv")
    with pytest.raises(error) as raised:
        tarnvex.replay(prices(sample, tmp_path), settings, orders, **arguments)
    assert isinstance(raised.value, ValueError) or error is TypeError
    assert message in str(raised.value)
    if error is tarnvex.InputError:
        assert raised.value.file.endswith(file)
        assert raised.value.line == line
        if column is not None:
            assert raised.value.column == column
        assert raised.value.message in str(raised.value)
