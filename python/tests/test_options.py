"""Every option through both fronts: the command line and Python read one
option table, so that a value one accepts the other accepts, and a value
one refuses the other refuses, each naming the option in its own words."""

import json
import os
import subprocess
import sys
import textwrap

import numpy as np
import pandas as pd
import pytest

import tarnvex


# what, run (replay or sweep), command line arguments, Python arguments,
# refused, the command line's words, Python's words and option.
SWEEP = {"cli": ["--sweep", "StepPoints=30,40"], "py": {"grid": {"StepPoints": [30, 40]}}}
CASES = [
    ("a spread", "replay", ["--spread", "2"], {"spread": 2}, False, None, None, None),
    ("a negative spread", "replay", ["--spread", "-1"], {"spread": -1}, True, "--spread -1:",
     "spread=-1:", "spread"),
    ("an infinite spread", "replay", ["--spread", "inf"], {"spread": float("inf")}, True,
     "--spread inf:", "spread=inf:", "spread"),
    ("a minimum stop distance", "replay", ["--min-stop-distance", "5"],
     {"min_stop_distance": 5}, False, None, None, None),
    ("a negative minimum stop distance", "replay", ["--min-stop-distance", "-5"],
     {"min_stop_distance": -5}, True, "--min-stop-distance takes", "min_stop_distance takes",
     "min_stop_distance"),
    ("a negative slippage", "replay", ["--slippage", "-1"], {"slippage": -1}, True,
     "--slippage takes", "slippage takes", "slippage"),
    ("a NaN commission", "replay", ["--commission", "nan"], {"commission": float("nan")}, True,
     "--commission takes", "commission takes", "commission"),
    ("money", "replay", ["--point-value", "10", "--currency", "EUR"],
     {"point_value": 10, "currency": "EUR"}, False, None, None, None),
    ("a point value of zero", "replay", ["--point-value", "0"], {"point_value": 0}, True,
     "--point-value must be", "point_value must be", "point_value"),
    ("a currency alone", "replay", ["--currency", "EUR"], {"currency": "EUR"}, True,
     "--currency labels money: give the --point-value too",
     "currency labels money: give the point_value too", "currency"),
    ("a balance", "replay",
     ["--point-value", "10", "--balance", "10000", "--periods-per-year", "365"],
     {"point_value": 10, "balance": 10000, "periods_per_year": 365}, False, None, None, None),
    ("a balance alone", "replay", ["--balance", "1000"], {"balance": 1000}, True,
     "--balance is money: give the --point-value too",
     "balance is money: give the point_value too", "balance"),
    ("two jobs", "replay", ["--jobs", "2"], {"jobs": 2}, False, None, None, None),
    ("negative jobs", "replay", ["--jobs", "-1"], {"jobs": -1}, True, "--jobs -1:", "jobs=-1:",
     "jobs"),
    ("jobs beyond 64 bits", "replay", ["--jobs", str(2 ** 70)], {"jobs": 2 ** 70}, True,
     "--jobs", f"jobs={2 ** 70}:", "jobs"),
    ("no lines skipped", "replay", ["--skip-rows", "0"], {"skip_rows": 0}, False, None, None,
     None),
    ("negative lines skipped", "replay", ["--skip-rows", "-1"], {"skip_rows": -1}, True,
     "--skip-rows -1:", "skip_rows=-1:", "skip_rows"),
    ("an empty list of columns", "replay", ["--columns", ""], {"columns": ""}, True,
     "--columns: the value is empty", "columns: the value is empty", "columns"),
    ("an unknown zone", "replay", ["--timezone", "Mars/Olympus"], {"timezone": "Mars/Olympus"},
     True, "--timezone 'Mars/Olympus'", "timezone='Mars/Olympus'", "timezone"),
    ("an offset beyond the date line", "replay", ["--utc-offset", "+15:00"],
     {"utc_offset": "+15:00"}, True, "--utc-offset '+15:00'", "utc_offset='+15:00'",
     "utc_offset"),
    ("a time unit of weeks", "replay", ["--time-unit", "weeks"], {"time_unit": "weeks"}, True,
     "--time-unit 'weeks'", "time_unit='weeks'", "time_unit"),
    ("a path for ticks", "replay", ["--path", "ohlc"], {"path": "ohlc"}, True,
     "--path applies to bar files", "path applies to bar files", "path"),
    ("an unknown path", "replay", ["--path", "sideways"], {"path": "sideways"}, True,
     "--path: 'sideways' is none of", "path: 'sideways' is none of", "path"),
    ("a setting out of range", "replay", ["--PointSize", "0"], {"settings": {"PointSize": 0}},
     True, "--PointSize: PointSize must be above zero",
     "settings['PointSize']: PointSize must be above zero", "settings"),
    ("a switch of 2**64 - 1", "replay", ["--UseTrailing", str(2 ** 64 - 1)],
     {"settings": {"UseTrailing": np.uint64(2 ** 64 - 1)}}, True, "--UseTrailing: UseTrailing is",
     "settings['UseTrailing']: UseTrailing is a switch", "settings"),
    ("a switch of 2", "replay", ["--UseTrailing", "2"], {"settings": {"UseTrailing": 2}}, False,
     None, None, None),
    ("a ranking", "sweep", ["--rank-by", "drawdown", "--min-orders", "1", "--neighbours"],
     {"rank_by": "drawdown", "min_orders": 1, "neighbours": True}, False, None, None, None),
    ("an unknown ranking", "sweep", ["--rank-by", "luck"], {"rank_by": "luck"}, True,
     "--rank-by: 'luck' is none of", "rank_by: 'luck' is none of", "rank_by"),
    ("negative orders", "sweep", ["--min-orders", "-3"], {"min_orders": -3}, True,
     "--min-orders -3:", "min_orders=-3:", "min_orders"),
    ("an unknown search", "sweep", ["--search", "luck"], {"search": "luck"}, True,
     "--search: 'luck' is none of grid, random", "search: 'luck' is none of grid, random",
     "search"),
    ("a random search", "sweep", ["--search", "random", "--budget", "2", "--seed", "7"],
     {"search": "random", "budget": 2, "seed": 7}, False, None, None, None),
    ("a random search of no budget", "sweep", ["--search", "random"], {"search": "random"}, True,
     "--search random draws --budget N", "search=random draws budget=N", "search"),
    ("a budget of zero", "sweep", ["--search", "random", "--budget", "0"],
     {"search": "random", "budget": 0}, True, "--budget '0':", "budget='0':", "budget"),
    ("a budget for a grid", "sweep", ["--budget", "3"], {"budget": 3}, True,
     "--budget and --seed draw combinations at random: give --search random",
     "budget and seed draw combinations at random: give search=random", "budget"),
    ("an empty axis", "sweep", ["--sweep", "StopGapPoints="], {"grid": {"StopGapPoints": []}},
     True, "--sweep 'StopGapPoints=': no values", "grid 'StopGapPoints=': no values", "grid"),
    ("an unknown swept setting", "sweep", ["--sweep", "Luck=1,2"], {"grid": {"Luck": [1, 2]}},
     True, "unknown setting 'Luck'", "unknown setting 'Luck'", "grid"),
    ("bad rows skipped", "replay", ["--skip-bad-rows"], {"skip_bad_rows": True}, False, None,
     None, None),
    ("a decimal comma in a file of commas", "replay", ["--decimal-comma"],
     {"decimal_comma": True}, True, "--decimal-comma: the fields of",
     "decimal_comma=True: the fields of", "decimal_comma"),
    ("a time format and a time unit", "replay", ["--time-format", "%Y", "--time-unit", "s"],
     {"time_format": "%Y", "time_unit": "s"}, True, "give --time-unit or --time-format",
     "give time_unit or time_format", "time_unit"),
    ("a settings file and one setting", "replay", ["--StepPoints", "45"],
     {"settings": {"StepPoints": 45}}, False, None, None, None),
    ("an order of no side", "replay", ["--open", "hold"], {"open": "hold", "orders": None}, True,
     "--open", "open: 'hold' is neither buy nor sell", "open"),
    ("no orders", "replay", [], {"orders": None}, True,
     "say which orders to open: --orders FILE or --open buy|sell",
     "say which orders to open: orders=FILE or open=buy|sell", "orders"),
    ("one order at the first price", "replay", ["--open", "sell"],
     {"open": "sell", "orders": None}, False, None, None, None),
    ("a longest hold", "replay", ["--max-hold", "90m"], {"max_hold": "90m"}, False, None, None,
     None),
    ("a longest hold of no unit", "replay", ["--max-hold", "90"], {"max_hold": "90"}, True,
     "--max-hold '90': give", "max_hold='90': give", "max_hold"),
    ("a most open", "sweep", ["--max-open", "1", "--max-hold", "2d"],
     {"max_open": 1, "max_hold": "2d"}, False, None, None, None),
    ("a most open of none", "replay", ["--max-open", "0"], {"max_open": 0}, True,
     "--max-open 0:", "max_open=0:", "max_open"),
    ("windows", "walk_forward", ["--walk-forward", "2d:1d", "--anchored"],
     {"train": "2d", "test": "1d", "anchored": True}, False, None, None, None),
    ("windows of no unit", "walk_forward", ["--walk-forward", "2x:1d"],
     {"train": "2x", "test": "1d"}, True, "--walk-forward '2x:1d'", "train and test '2x:1d'",
     "train"),
]
# Options Python does not take as a run's argument: the shard of a sweep
# (Python sweeps in one process), the breakdown (Result.breakdown(period)),
# what a replay records (a Result records what it shows).
NOT_PYTHON_ARGUMENTS = {"shard", "breakdown", "record-events", "chart-orders"}


def _cli(tool, sample, tmp_path, run, arguments, orders=True):
    base = [str(tool), str(sample / "ticks.csv"), "-s", str(sample / "step.toml"),
            "--no-progress"]
    if orders:
        base += ["-o", str(sample / "orders.csv")]
    if run in ("sweep", "walk_forward"):
        base += SWEEP["cli"]
    return subprocess.run(base + arguments, cwd=tmp_path, capture_output=True, text=True)


def _python(sample, run, arguments):
    arguments = dict(arguments)
    settings = str(sample / "step.toml")
    if "settings" in arguments:
        base = _toml(sample / "step.toml")
        base.update(arguments.pop("settings"))
        settings = base
    orders = arguments.pop("orders", sample / "orders.csv")
    if run == "sweep":
        arguments = {**SWEEP["py"], **arguments}
        return tarnvex.sweep(sample / "ticks.csv", settings, orders=orders, **arguments)
    if run == "walk_forward":
        arguments = {**SWEEP["py"], **arguments}
        return tarnvex.walk_forward(sample / "ticks.csv", settings, orders=orders, **arguments)
    return tarnvex.replay(sample / "ticks.csv", settings, orders, **arguments)


def _toml(path):
    import tomllib

    with open(path, "rb") as file:
        return tomllib.load(file)


@pytest.mark.parametrize("case", CASES, ids=[case[0] for case in CASES])
def test_each_option_is_read_alike_by_both_fronts(case, tool, sample, tmp_path):
    _, run, cli_arguments, py_arguments, refused, cli_words, py_words, option = case
    done = _cli(tool, sample, tmp_path, run, cli_arguments, orders="orders" not in py_arguments)
    if not refused:
        assert done.returncode == 0, done.stderr
        _python(sample, run, py_arguments)
        return
    assert done.returncode == 2, done.stderr
    assert cli_words in done.stderr
    with pytest.raises(tarnvex.UsageError) as raised:
        _python(sample, run, py_arguments)
    assert py_words in str(raised.value)
    assert raised.value.option == option
    # Python's words never borrow the command line's.
    assert "--" not in str(raised.value)


def test_every_option_of_the_table_is_held_to_both_fronts():
    # An option added to the library's table without a case above would
    # go untested through one of the fronts.
    table = {option["id"] for option in tarnvex._tarnvex._options()}
    named = {argument[2:] for case in CASES for argument in case[2] if argument.startswith("--")}
    named |= {"settings", "orders"}  # every case gives a settings file and most an orders file
    assert table - NOT_PYTHON_ARGUMENTS <= named, table - NOT_PYTHON_ARGUMENTS - named
    assert all(option["help"] for option in tarnvex._tarnvex._options())


def _ticks(sample):
    return pd.read_csv(sample / "ticks.csv", index_col="time", parse_dates=["time"],
                       float_precision="round_trip")


def _figures(result):
    parsed = json.loads(result.to_json())
    parsed.pop("prices", None)
    return parsed


@pytest.mark.parametrize("zone", [{"timezone": "America/New_York"}, {"utc_offset": "-05:00"},
                                  {"timezone": "Asia/Tokyo"}])
def test_naive_local_times_with_their_zone_replay_as_the_utc_times(zone, sample):
    frame = _ticks(sample)
    utc = frame.index.tz_localize("UTC") if frame.index.tz is None else frame.index
    target = zone.get("timezone") or "Etc/GMT+5"
    local = frame.copy()
    local.index = utc.tz_convert(target).tz_localize(None)
    expected = tarnvex.replay(frame, sample / "step.toml", sample / "orders.csv")
    got = tarnvex.replay(local, sample / "step.toml", sample / "orders.csv", **zone)
    assert _figures(got) == _figures(expected)
    # Without the zone the same naive times are hours off.
    off = tarnvex.replay(local, sample / "step.toml", sample / "orders.csv")
    assert _figures(off) != _figures(expected)


def test_a_zone_for_times_that_carry_one_is_refused(sample):
    frame = _ticks(sample)
    frame.index = frame.index.tz_localize("UTC") if frame.index.tz is None else frame.index
    with pytest.raises(tarnvex.UsageError) as raised:
        tarnvex.replay(frame, sample / "step.toml", sample / "orders.csv",
                       timezone="Europe/Berlin")
    assert raised.value.option == "timezone"


@pytest.mark.parametrize("arguments,option", [
    ({"columns": "time,bid,ask"}, "columns"), ({"time_format": "%Y"}, "time_format"),
    ({"time_unit": "s"}, "time_unit"), ({"skip_rows": 1}, "skip_rows"),
    ({"decimal_comma": True}, "decimal_comma")])
def test_layout_options_of_a_file_are_refused_for_a_frame(arguments, option, sample):
    with pytest.raises(tarnvex.UsageError) as raised:
        tarnvex.replay(_ticks(sample), sample / "step.toml", sample / "orders.csv", **arguments)
    assert raised.value.option == option
    # A switch is named as it was given: decimal_comma=True.
    assert str(raised.value).startswith(option)
    assert " applies to a price file" in str(raised.value)


def test_an_empty_frame_replays_as_a_file_of_a_header_alone(tool, sample, tmp_path):
    (tmp_path / "empty.csv").write_text("time,bid,ask\n")
    done = subprocess.run([str(tool), "empty.csv", "-s", str(sample / "step.toml"), "--open",
                           "buy", "--json", "cli.json", "--no-progress"], cwd=tmp_path,
                          capture_output=True, text=True)
    assert done.returncode == 0, done.stderr
    frame = pd.DataFrame({"bid": [], "ask": []}, index=pd.DatetimeIndex([], tz="UTC"))
    result = tarnvex.replay(frame, sample / "step.toml", open="buy")
    cli = json.loads((tmp_path / "cli.json").read_text())
    cli.pop("prices")
    assert _figures(result) == cli


@pytest.mark.parametrize("arguments,error,words", [
    ({"columns": [1, 2, 3]}, TypeError, "columns"),
    ({"jobs": 1.5}, TypeError, "jobs"),
    ({"skip_rows": "1"}, TypeError, "skip_rows"),
    ({"decimal_comma": "yes"}, TypeError, "decimal_comma"),
    ({"spread": True}, TypeError, "spread"),
    ({"name": 5}, TypeError, "name"),
    ({"path": 1}, TypeError, "path"),
    ({"open": 1, "orders": None}, TypeError, "open"),
])
def test_arguments_of_the_wrong_type_are_type_errors(arguments, error, words, sample):
    arguments = dict(arguments)
    orders = arguments.pop("orders", sample / "orders.csv")
    with pytest.raises(error) as raised:
        tarnvex.replay(_ticks(sample), sample / "step.toml", orders, **arguments)
    assert str(raised.value).startswith(words)


def test_boolean_price_columns_are_refused(sample):
    frame = pd.DataFrame({"bid": [True, False], "ask": [True, True]},
                         index=pd.DatetimeIndex(["2024-03-07", "2024-03-08"], tz="UTC"))
    with pytest.raises(TypeError, match="'bid' holds bool"):
        tarnvex.replay(frame, sample / "step.toml", open="buy")


@pytest.mark.parametrize("when", ["1800-01-01T00:00:00Z", "2100-01-01T00:00:00Z"])
def test_orders_outside_the_clock_are_refused_as_the_command_line_refuses_them(
        when, tool, sample, tmp_path):
    (tmp_path / "orders.csv").write_text(f"time,type\n{when},buy\n")
    done = subprocess.run([str(tool), str(sample / "ticks.csv"), "-s", str(sample / "step.toml"),
                           "-o", "orders.csv", "--no-progress"], cwd=tmp_path,
                          capture_output=True, text=True)
    assert done.returncode == 1 and "32-bit" in done.stderr, done.stderr
    with pytest.raises(tarnvex.UsageError, match="32-bit seconds clock") as raised:
        tarnvex.replay(sample / "ticks.csv", sample / "step.toml", [(when, "buy")])
    assert raised.value.option == "orders"


def test_a_price_at_the_earliest_timestamp_is_refused_not_overflowed(sample):
    frame = pd.DataFrame({"bid": [1.1, 1.1], "ask": [1.2, 1.2]},
                         index=pd.DatetimeIndex([pd.Timestamp.min, pd.Timestamp.min], tz="UTC"))
    with pytest.raises(tarnvex.InputError, match="32-bit") as raised:
        tarnvex.replay(frame, sample / "step.toml", open="buy")
    assert (raised.value.line, raised.value.column) == (1, 1)


@pytest.mark.parametrize("value", [1.7, float("nan"), 2.0 ** 40])
def test_a_frame_of_switches_holds_whole_numbers_that_fit_32_bits(value):
    flags = pd.DataFrame({name: [0.0] for name in tarnvex.FLAG_SLOTS})
    flags["UseTrailing"] = [value]
    params = np.zeros(len(tarnvex.PARAM_SLOTS))
    snapshots = np.zeros((1, len(tarnvex.SNAPSHOT_SLOTS)))
    with pytest.raises(ValueError, match="UseTrailing of row 1"):
        tarnvex.manage_profit(flags, params, snapshots)


def test_a_copy_too_large_for_memory_is_a_memory_error():
    # In a process held to 4 GiB: a broadcast row of 7 GB must be copied to
    # be read, and that copy fails as MemoryError, not as a crash.
    script = textwrap.dedent("""
        import resource
        resource.setrlimit(resource.RLIMIT_AS, (4 << 30, 4 << 30))
        import numpy as np
        import tarnvex
        row = np.zeros(9)
        try:
            tarnvex.order_price(np.broadcast_to(row, (10 ** 8, 9)))
        except MemoryError:
            print("MemoryError")
    """)
    done = subprocess.run([sys.executable, "-c", script], capture_output=True, text=True,
                          env={**os.environ, "OPENBLAS_NUM_THREADS": "1", "OMP_NUM_THREADS": "1"})
    assert done.returncode == 0, done.stderr
    assert done.stdout.strip() == "MemoryError"


def test_an_unsigned_switch_beyond_32_bits_is_refused_not_wrapped():
    flags = np.array([0, 2 ** 64 - 1, 0, 0], dtype=np.uint64)
    params = np.zeros(len(tarnvex.PARAM_SLOTS))
    snapshots = np.zeros((1, len(tarnvex.SNAPSHOT_SLOTS)))
    with pytest.raises(ValueError, match="18446744073709551615 does not fit 32 bits"):
        tarnvex.manage_profit(flags, params, snapshots)


@pytest.mark.parametrize("cli_arguments,py_arguments,cli_words,py_words,option", [
    (["--skip-rows", "-1"], {"skip_rows": -1}, "--skip-rows -1:", "skip_rows=-1:", "skip_rows"),
    (["--decimal-comma"], {"decimal_comma": True}, "--decimal-comma: the fields of",
     "decimal_comma=True: the fields of", "decimal_comma"),
    (["--time-unit", "weeks"], {"time_unit": "weeks"}, "--time-unit 'weeks' is none of",
     "time_unit='weeks' is none of", "time_unit"),
    (["--PointSize", "0"], {"point_size": 0}, "--PointSize: PointSize must be above zero",
     "PointSize must be above zero", "settings"),
])
def test_inspect_reads_its_options_alike_in_both_fronts(cli_arguments, py_arguments, cli_words,
                                                         py_words, option, tool, sample, tmp_path):
    done = subprocess.run([str(tool), "inspect", str(sample / "ticks.csv"), *cli_arguments],
                          cwd=tmp_path, capture_output=True, text=True)
    assert done.returncode == 2 and cli_words in done.stderr, done.stderr
    with pytest.raises(tarnvex.UsageError) as raised:
        tarnvex.inspect(sample / "ticks.csv", **py_arguments)
    assert py_words in str(raised.value) and "--" not in str(raised.value)
    assert raised.value.option == option
