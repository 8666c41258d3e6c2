"""Every bad input is an exception of its type, with its place and the
engine's message, the options it names in Python's words."""

import json
import subprocess

import numpy as np
import pandas as pd
import pytest

import tarnvex


def _frame(bid, ask, times=None):
    index = pd.DatetimeIndex(times or ["2024-03-07T00:00:00", "2024-03-07T00:00:01",
                                       "2024-03-07T00:00:02"][:len(bid)])
    return pd.DataFrame({"bid": bid, "ask": ask}, index=index)


def _newest_first(rows):
    times = pd.date_range("2024-03-07", periods=rows, freq="s")[::-1]
    return pd.DataFrame({"bid": [1.1] * rows, "ask": [1.2] * rows}, index=times)


CASES = [
    # what, prices, other arguments, error, file, line, column, message
    ("the bid above the ask in memory", lambda s, d: _frame([1.1, 1.3, 1.1], [1.2, 1.2, 1.2]),
     {}, tarnvex.InputError, "DataFrame", 2, 2, "the bid 1.3 is above the ask 1.2"),
    ("a time that goes backwards in memory",
     lambda s, d: _frame([1.1, 1.1], [1.2, 1.2], ["2024-03-07T00:00:02", "2024-03-07T00:00:01"]),
     {}, tarnvex.InputError, "DataFrame", 2, 1, "goes backwards"),
    ("a frame newest first, its rows mostly left out", lambda s, d: _newest_first(40),
     {"skip_bad_rows": True}, tarnvex.InputError, "DataFrame", 0, None,
     "skip_bad_rows=True would leave out 39 of its 40 rows (97.5%)"),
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


def _mostly_bad():
    rows = ["time,bid,ask"]
    for second in range(40):
        bid = "x" if second % 2 else f"1.0849{second % 10}"
        rows.append(f"2024-03-07T00:00:{second:02d}Z,{bid},1.0851")
    return "\n".join(rows) + "\n"


# The input errors whose advice names an option: the command line writes
# it as an option, Python as the keyword argument, each in its own words.
ADVICE = [
    # what, file, command line's options, Python's arguments, the tool's words, Python's
    ("a row that goes backwards",
     "time,bid,ask\n2024-03-07T00:00:00Z,1.08493,1.08509\n2024-03-07T00:00:02Z,1.08495,1.08510\n"
     "2024-03-07T00:00:01Z,1.08497,1.08512\n",
     [], {}, "(--skip-bad-rows leaves such rows out)",
     "(skip_bad_rows=True leaves such rows out)"),
    ("an unknown layout", "foo,bar,baz\n1,2,3\n4,5,6\n", [], {},
     "by position with --columns, such as --columns -,-,time",
     'by position with columns, such as columns="-,-,time"'),
    ("a newest-first file that turns",
     "time,bid,ask\n2024-03-07T00:00:05Z,1.08497,1.08512\n2024-03-07T00:00:04Z,1.08495,1.08510\n"
     "2024-03-07T00:00:03Z,1.08493,1.08509\n2024-03-07T00:00:04Z,1.08493,1.08509\n"
     "2024-03-07T00:00:01Z,1.08493,1.08509\n",
     [], {}, "in one time order (--skip-bad-rows leaves such rows out)",
     "in one time order (skip_bad_rows=True leaves such rows out)"),
    ("too many rows to leave out", _mostly_bad(), ["--skip-bad-rows"], {"skip_bad_rows": True},
     "--skip-bad-rows would leave out 20 of its 40 rows",
     "skip_bad_rows=True would leave out 20 of its 40 rows"),
    ("a decimal comma", "time;bid;ask\n2024-03-07T00:00:00Z;1.08493;1.08509\n"
     "2024-03-07T00:00:01Z;1,08495;1.08510\n", [], {},
     "pass --decimal-comma for decimal commas", "pass decimal_comma=True for decimal commas"),
    ("a date of either order", "time,bid,ask\n03/07/2024 09:30:00,1.08493,1.08509\n"
     "03/07/2024 09:30:01,1.08495,1.08510\n", [], {},
     "pass --time-format '%d/%m/%Y %H:%M:%S' (day first)",
     "pass time_format='%d/%m/%Y %H:%M:%S' (day first)"),
]


@pytest.mark.parametrize("case", ADVICE, ids=[case[0] for case in ADVICE])
def test_each_front_spells_the_options_an_input_error_names(case, tool, sample, tmp_path):
    _, text, cli_options, arguments, cli_words, py_words = case
    prices = _file(tmp_path, text)
    done = subprocess.run([str(tool), str(prices), "-s", str(sample / "step.toml"), "--open",
                           "buy", *cli_options], cwd=tmp_path, capture_output=True, text=True)
    assert done.returncode == 1 and cli_words in done.stderr, done.stderr
    with pytest.raises(tarnvex.InputError) as raised:
        tarnvex.replay(prices, sample / "step.toml", sample / "orders.csv", **arguments)
    said = str(raised.value)
    assert py_words in said and "--" not in said, said
    assert raised.value.message in said and "--" not in raised.value.message
    assert raised.value.file.endswith("prices.csv")


def test_the_rows_left_out_and_inspect_speak_python_too(sample, tmp_path):
    # 02:30 never happened in Berlin that night: a row left out whose
    # message advises utc_offset and skip_bad_rows.
    prices = _file(tmp_path, "time,bid,ask\n2024-03-31 01:59:59,1.1,1.2\n"
                             "2024-03-31 02:30:00,1.1,1.2\n2024-03-31 03:00:01,1.1,1.2\n")
    result = tarnvex.replay(prices, sample / "step.toml", sample / "orders.csv",
                            timezone="Europe/Berlin", skip_bad_rows=True)
    [row] = json.loads(result.to_json())["skipped_rows"]["first"]
    assert "with utc_offset, or leave such rows out with skip_bad_rows=True" in row["message"]
    assert "--" not in row["message"]
    facts = tarnvex.inspect(sample / "ticks.csv", timezone="Europe/Berlin")
    assert facts["refusal"].endswith("timezone does not apply to it")
    assert "--" not in facts["refusal"] and "--timezone" not in facts["text"]
    facts = tarnvex.inspect(_file(tmp_path, "time,bid,ask\n2024-03-07 09:30:00,1.1,1.2\n",
                                  "local.csv"), utc_offset="-05:00")
    assert facts["zone"] == "UTC-05:00 (utc_offset), converted to UTC"
