"""A Result's frames are the engine's values: bit for bit those of the
command line's JSON and CSV for the same run, read back as the package read
them before it bound the results; and a Result keeps what it recorded."""

import io
import json
import subprocess

import numpy as np
import pandas as pd
import pytest

import tarnvex


def _cli(tool, *arguments, cwd):
    done = subprocess.run([str(tool), *map(str, arguments), "--no-progress"], cwd=cwd,
                          capture_output=True, text=True)
    assert done.returncode == 0, done.stderr
    return done


# ---- The frames as they were made from the command line's texts ----------

def _number_of(value):
    return {"inf": float("inf"), "-inf": float("-inf")}.get(value, value) \
        if isinstance(value, str) else value


_ORDER_COLUMNS = {"type": "side", "opened": "opened", "open_time": "open_time",
                  "open_price": "open_price", "close_time": "close_time",
                  "close_price": "close_price", "close_reason": "reason",
                  "not_opened_reason": "not_opened_reason",
                  "profit_points": "profit_points", "profit_money": "profit_money",
                  "commission_points": "commission_points", "mae_points": "mae_points",
                  "mae_time": "mae_time", "mfe_points": "mfe_points", "mfe_time": "mfe_time",
                  "mae_money": "mae_money", "mfe_money": "mfe_money",
                  "modifications": "changes", "refusals": "refusals"}


def _parsed_run(run, money):
    orders = pd.DataFrame([{key: order.get(key) for key in _ORDER_COLUMNS}
                           for order in run["orders"]], columns=list(_ORDER_COLUMNS))
    orders = orders.rename(columns=_ORDER_COLUMNS)
    if not money:
        orders = orders.drop(columns=["profit_money", "mae_money", "mfe_money"])
    for column in ("open_time", "close_time", "mae_time", "mfe_time"):
        orders[column] = pd.to_datetime(orders[column], utc=True)
    orders.index = pd.RangeIndex(1, len(orders) + 1, name="order")
    orders.insert(orders.columns.get_loc("close_price") + 1, "duration",
                  orders["close_time"] - orders["open_time"])
    stats = {**run["summary"], **run["statistics"]}
    stats = pd.Series({key: _number_of(value) for key, value in stats.items()}, dtype=object)
    for key in ("max_drawdown_start", "max_drawdown_end",
                "max_drawdown_mtm_start", "max_drawdown_mtm_end"):
        if stats.get(key) is not None:
            stats[key] = pd.Timestamp(stats[key])
    reasons = pd.DataFrame(run["by_exit_reason"]).set_index("reason")
    return orders, stats, reasons


def _parsed_events(text, paths):
    frame = pd.read_csv(io.StringIO(text), float_precision="round_trip", keep_default_na=False,
                        na_values={column: [""] for column in
                                   ("price", "old_stop_loss", "old_take_profit", "new_stop_loss",
                                    "new_take_profit", "profit_points", "profit_money")})
    frame["time"] = pd.to_datetime(frame["time"], utc=True)
    return frame.drop(columns=["path"]) if paths == 1 else frame


def _parsed_equity(text):
    frame = pd.read_csv(io.StringIO(text), float_precision="round_trip")
    frame["time"] = pd.to_datetime(frame["time"], utc=True)
    return frame


# ---- Bit for bit ----------------------------------------------------------

def _bits(values):
    # The texts write -0.0 as "-0", which JSON reads back as the int 0:
    # the sign of a zero is the one thing they do not keep.
    return (np.asarray(values, dtype=np.float64) + 0.0).view(np.int64)


def _same_column(old, new, name):
    """The same values: numbers to the bit (a whole number the text made an
    int the same double), times, texts and flags equal."""
    if new.dtype.kind == "f":
        assert old.dtype.kind in "fiu", name
        np.testing.assert_array_equal(_bits(old), _bits(new), err_msg=name)
    elif new.dtype == "boolean":
        # A fold that chose nothing: NA where the JSON has none.
        assert old.isna().tolist() == new.isna().tolist(), name
        assert old[old.notna()].astype(bool).tolist() == new[new.notna()].tolist(), name
    else:
        pd.testing.assert_series_equal(old, new, check_names=False, check_index=False,
                                       check_dtype=new.dtype.kind not in "i", obj=name)


def _same_frame(old, new):
    assert list(old.columns) == list(new.columns)
    pd.testing.assert_index_equal(old.index, new.index, exact="equiv")
    for column in new.columns:
        _same_column(old[column], new[column], column)


def _same_stats(old, new):
    """The JSON's figures (old, an object Series) against a Result's or a
    WalkForward's typed ones: numbers to the bit in .stats, the times in
    .times, the durations in seconds in .stats and as Timedeltas."""
    assert new.stats.dtype == np.float64
    assert new.times.dtype == "datetime64[ns, UTC]"
    assert new.durations.dtype == "timedelta64[ns]"
    assert sorted(old.index) == sorted([*new.stats.index, *new.times.index])
    for key in old.index:
        a = old[key]
        if key in new.times.index:
            b = new.times[key]
            assert (a is None and b is pd.NaT) or a == b, key
        elif a is None:
            assert np.isnan(new.stats[key]), key
        else:
            assert _bits([a]) == _bits([new.stats[key]]), key
    for key in new.durations.index:
        seconds = new.stats[key]
        assert (np.isnan(seconds) and new.durations[key] is pd.NaT) or \
            new.durations[key] == pd.Timedelta(seconds, unit="s").round("us"), key


def _replay_cases(sample):
    ticks, bars = sample / "ticks.csv", sample / "bars-1m.csv"
    orders = sample / "orders.csv"
    return [
        ("ticks", ticks, sample / "step.toml", orders, {}, []),
        ("money", ticks, sample / "safe.toml", orders,
         {"point_value": 10.0, "currency": "EUR", "commission": 1.5},
         ["--point-value", "10", "--currency", "EUR", "--commission", "1.5"]),
        ("broker", ticks, sample / "stealth.toml", orders,
         {"min_stop_distance": 50.0, "slippage": 2.0},
         ["--min-stop-distance", "50", "--slippage", "2"]),
        ("bars", bars, sample / "fibonacci.toml", orders, {"path": "all", "point_value": 2.5},
         ["--path", "all", "--point-value", "2.5"]),
        # An order that never opens (after the last price).
        ("unopened", ticks, sample / "stealth.toml", [("2024-03-07T06:00:00Z", "buy"),
                                                      ("2030-01-01T00:00:00Z", "sell")], {}, []),
    ]


@pytest.mark.parametrize("case", range(5))
def test_the_frames_are_the_command_lines_texts_bit_for_bit(tool, sample, tmp_path, case):
    name, prices, settings, orders, extra, options = _replay_cases(sample)[case]
    if not isinstance(orders, list):
        order_file = orders
    else:
        order_file = tmp_path / "orders.csv"
        order_file.write_text("time,type\n" + "".join(f"{t},{s}\n" for t, s in orders))
    _cli(tool, prices, "-s", settings, "-o", order_file, *options, "--json", "cli.json",
         "--events", "events.csv", "--equity", "equity.csv", "--breakdown", "week", cwd=tmp_path)
    result = tarnvex.replay(prices, settings, orders, **extra)
    data = json.loads((tmp_path / "cli.json").read_text())
    money = data["point_value"] is not None
    runs = {run["path"]: _parsed_run(run, money) for run in data["runs"]}
    assert result.paths == list(runs)
    for label, (orders_then, stats_then, reasons_then) in runs.items():
        one = result if len(runs) == 1 else result[label]
        _same_frame(orders_then, one.orders)
        _same_stats(stats_then, one)
        _same_frame(reasons_then, one.by_exit_reason)
        if len(runs) > 1:
            _same_frame(orders_then, result.orders.loc[label])
        week = one.breakdown("week")
        rows = next(r for r in data["runs"] if r["path"] == label)["breakdown"]["rows"]
        then = pd.DataFrame(rows).set_index("start") if rows else None
        if then is not None:
            then.index = pd.Index(pd.to_datetime(then.index, utc=True), name="week")
            _same_frame(then, week)
    _same_frame(_parsed_events((tmp_path / "events.csv").read_text(), len(runs)), result.events)
    equity = _parsed_equity((tmp_path / "equity.csv").read_text())
    for label in runs:
        curve = equity[(equity["path"] == label) & equity["order"].notna()]
        mine = result.equity if len(runs) == 1 else result.equity.loc[label]
        np.testing.assert_array_equal(_bits(curve["cumulative_points"]), _bits(mine))
        pd.testing.assert_index_equal(pd.Index(curve["time"], name="time"), mine.index)
        # The marked-to-market samples: the file's other rows, bit for bit.
        sampled = equity[(equity["path"] == label) & equity["kind"].notna()]
        frame = result.equity_mtm if len(runs) == 1 else result.equity_mtm.loc[label]
        pd.testing.assert_index_equal(pd.Index(sampled["time"], name="time"), frame.index)
        assert list(frame["kind"]) == list(sampled["kind"])
        names = [name for name in frame.columns if name.startswith("mtm_")]
        assert names == [name for name in sampled.columns if name.startswith("mtm_")]
        for name in names:
            np.testing.assert_array_equal(_bits(sampled[name]), _bits(frame[name]))
    assert result.orders["open_price"].dtype == np.float64
    assert result.events["time"].dtype == "datetime64[ns, UTC]"


def test_a_report_after_the_file_changed_shows_the_results_run(sample, tmp_path):
    prices = tmp_path / "ticks.csv"
    prices.write_bytes((sample / "ticks.csv").read_bytes())
    result = tarnvex.replay(prices, sample / "stealth.toml", sample / "orders.csv",
                            record_chart=True)
    html = tarnvex._tarnvex._html_report_available()
    result.chart(tmp_path / "before.svg")
    if html:
        result.report(tmp_path / "before.html")
    # Half the ticks go: a replay now would close other orders at other times.
    lines = prices.read_text().splitlines(keepends=True)
    prices.write_text("".join(lines[: len(lines) // 2]))
    assert tarnvex.replay(prices, sample / "stealth.toml",
                          sample / "orders.csv").to_json() != result.to_json()
    result.chart(tmp_path / "after.svg")
    assert (tmp_path / "after.svg").read_bytes() == (tmp_path / "before.svg").read_bytes()
    if html:
        result.report(tmp_path / "after.html")
        assert (tmp_path / "after.html").read_bytes() == (tmp_path / "before.html").read_bytes()
    prices.unlink()
    assert result["ticks"].to_json() == result.to_json()


def test_the_run_of_one_path_is_that_paths_replay(sample):
    bars = sample / "bars-1m.csv", sample / "fibonacci.toml", sample / "orders.csv"
    every = tarnvex.replay(*bars, path="all")
    for path in ("olhc", "close"):
        alone = tarnvex.replay(*bars, path=path)
        assert every[path].to_json() == alone.to_json()
        assert every[path].text() == alone.text()
        pd.testing.assert_frame_equal(every[path].orders, alone.orders)


def test_a_frame_changed_after_the_replay_leaves_the_result_as_it_was(sample):
    ticks = pd.read_csv(sample / "ticks.csv", index_col="time", parse_dates=["time"],
                        float_precision="round_trip")
    result = tarnvex.replay(ticks, sample / "step.toml", sample / "orders.csv")
    before = result.to_json()
    ticks["bid"] -= 0.01
    ticks["ask"] -= 0.01
    assert result.to_json() == before
    assert result["ticks"].to_json() == before


def _sweep_cases(sample):
    ticks, bars, orders = sample / "ticks.csv", sample / "bars-1m.csv", sample / "orders.csv"
    return [
        (ticks, sample / "step.toml", {"StepPoints": range(30, 91, 10), "UseTrailing": [0, 1]},
         {"rank_by": "profit-factor", "neighbours": True, "min_orders": 3},
         ["--sweep", "StepPoints=30:90:10", "--sweep", "UseTrailing=0,1", "--rank-by",
          "profit-factor", "--neighbours", "--min-orders", "3"]),
        (bars, sample / "fibonacci.toml", {"StopLossPoints": [100, 200, 300]},
         {"path": "all", "point_value": 10.0, "currency": "EUR"},
         ["--sweep", "StopLossPoints=100,200,300", "--path", "all", "--point-value", "10",
          "--currency", "EUR"]),
        (ticks, sample / "stealth.toml", {"MaxLossPoints": range(50, 500, 10)},
         {"search": "random", "budget": 7, "seed": 3, "rank_by": "drawdown"},
         ["--sweep", "MaxLossPoints=50:490:10", "--search", "random", "--budget", "7",
          "--seed", "3", "--rank-by", "drawdown"]),
        (bars, sample / "fibonacci.toml", {"StopLossPoints": [100, 200]}, {},
         ["--sweep", "StopLossPoints=100,200"]),
    ]


@pytest.mark.parametrize("case", range(4))
def test_the_sweeps_table_is_its_csv_bit_for_bit(tool, sample, tmp_path, case):
    prices, settings, grid, extra, options = _sweep_cases(sample)[case]
    _cli(tool, prices, "-s", settings, "-o", sample / "orders.csv", *options, "--csv", "cli.csv",
         "--json", "cli.json", cwd=tmp_path)
    then = pd.read_csv(tmp_path / "cli.csv", index_col="rank", float_precision="round_trip")
    if prices.name.startswith("bars") and "path" not in extra:
        # One path: the figures are named as a replay's, without the
        # command line's "ohlc_" before them.
        then.columns = [column.removeprefix("ohlc_") for column in then.columns]
    for column in then.columns:
        if column.endswith(("max_drawdown_start", "max_drawdown_end",
                "max_drawdown_mtm_start", "max_drawdown_mtm_end")):
            then[column] = pd.to_datetime(then[column], utc=True)
    frame = tarnvex.sweep(prices, settings, grid, sample / "orders.csv", **extra)
    if isinstance(frame.columns, pd.MultiIndex):
        # Several paths: (path, figure), where the CSV writes PATH_figure.
        assert frame.columns.names == ["path", "figure"]
        attrs = frame.attrs
        frame = pd.DataFrame(frame)
        frame.columns = ["_".join(c).rstrip("_") for c in frame.columns]
        frame = frame[list(then.columns)]
        frame.attrs = attrs
    _same_frame(then, frame)
    header = json.loads((tmp_path / "cli.json").read_text())
    header.pop("rows")
    # The grid as the engine took it, beside the command line's header.
    assert frame.attrs.pop("grid") == {name: [float(v) if "Points" in name else int(v)
                                              for v in values]
                                       for name, values in grid.items()}
    assert frame.attrs == header
    # The columns are the figures' names, as the replay's JSON names them.
    names = {name for name, _, _, in_sweep in tarnvex._tarnvex.FIGURES if in_sweep}
    assert {column.split("_", 1)[1] if column.startswith(tarnvex.PATHS) else column
            for column in frame.columns} >= names - (
                {"total_money", "max_drawdown_money", "max_drawdown_mtm_money"}
                if "point_value" not in extra else set())


# ---- Files are written through the command line's output set -------------

def _copies(sample, tmp_path):
    names = ("ticks.csv", "stealth.toml", "orders.csv")
    for name in names:
        (tmp_path / name).write_bytes((sample / name).read_bytes())
    return [tmp_path / name for name in names]


@pytest.mark.parametrize("onto", [0, 1, 2])
@pytest.mark.parametrize("write", ["report", "chart", "sweep", "walk_forward"])
def test_an_output_onto_an_input_is_refused_and_the_input_untouched(sample, tmp_path, write,
                                                                    onto):
    prices, settings, orders = _copies(sample, tmp_path)
    target = (prices, settings, orders)[onto]
    # The same file by another name is refused too.
    alias = tmp_path / "alias"
    alias.symlink_to(target)
    before = target.read_bytes()
    with pytest.raises(tarnvex.UsageError, match="an output never replaces an input"):
        if write == "sweep":
            tarnvex.sweep(prices, settings, {"StepPoints": [10, 20]}, orders, report=alias)
        elif write == "walk_forward":
            tarnvex.walk_forward(prices, settings, {"StepPoints": [10, 20]}, orders, train="3d",
                                 test="1d").report(alias)
        else:
            result = tarnvex.replay(prices, settings, orders, record_chart=True)
            getattr(result, write)(alias)
    assert target.read_bytes() == before
    assert sorted(p.name for p in tmp_path.iterdir()) == \
        ["alias", "orders.csv", "stealth.toml", "ticks.csv"]


def test_a_sweeps_report_onto_an_input_is_refused_before_the_sweep_runs(sample, tmp_path):
    prices, settings, orders = _copies(sample, tmp_path)
    with pytest.raises(tarnvex.UsageError) as refused:
        tarnvex.sweep(prices, settings, {"StepPoints": range(1, 100000)}, orders,
                      report=prices)
    assert str(refused.value).startswith("report= ") and "prices= " in str(refused.value)


@pytest.mark.parametrize("write", ["report", "chart"])
def test_standard_output_is_no_file_of_a_result(sample, tmp_path, monkeypatch, write):
    monkeypatch.chdir(tmp_path)
    result = tarnvex.replay(sample / "ticks.csv", sample / "stealth.toml", sample / "orders.csv",
                            record_chart=True)
    with pytest.raises(ValueError, match="standard output"):
        getattr(result, write)("-")
    assert list(tmp_path.iterdir()) == []


def test_a_chart_replaces_its_file_whole(sample, tmp_path):
    result = tarnvex.replay(sample / "ticks.csv", sample / "stealth.toml", sample / "orders.csv",
                            record_chart=True)
    chart = tmp_path / "chart.svg"
    chart.write_text("old")
    chart.chmod(0o640)
    result.chart(chart, orders=3)
    assert chart.read_text().startswith("<svg") or chart.read_text().startswith("<?xml")
    assert chart.stat().st_mode & 0o777 == 0o640
    assert [p.name for p in tmp_path.iterdir()] == ["chart.svg"]
    for path, orders, error in ((3, 20, TypeError), (chart, 1.5, TypeError),
                                (chart, -1, ValueError), (chart, True, TypeError)):
        with pytest.raises(error, match="chart"):
            result.chart(path, orders=orders)
    result.chart(chart, orders=2 ** 70)
    missing = tmp_path / "no" / "chart.svg"
    with pytest.raises(tarnvex.InputError):
        result.chart(missing)


def test_a_chart_needs_the_prices_recorded(sample, tmp_path):
    plain = tarnvex.replay(sample / "ticks.csv", sample / "stealth.toml", sample / "orders.csv")
    with pytest.raises(ValueError, match="record_chart=True"):
        plain.chart(tmp_path / "chart.svg")
    bars = tarnvex.replay(sample / "bars-1m.csv", sample / "fibonacci.toml", sample / "orders.csv",
                          path=["close", "olhc"], record_chart=True)
    bars["close"].chart(tmp_path / "close.svg")
    with pytest.raises(ValueError, match="path='olhc'"):
        bars["olhc"].chart(tmp_path / "olhc.svg")
    assert [p.name for p in tmp_path.iterdir()] == ["close.svg"]


# ---- A walk-forward -------------------------------------------------------

def _parsed_folds(data):
    rows = []
    for fold in data["folds"]:
        row = {key: fold[key] for key in ("fold", "train_from", "train_to", "test_from",
                                          "test_to")}
        row.update(fold["settings"] or {})
        for side in ("in_sample", "out_of_sample"):
            for key, value in (fold.get(side) or {}).items():
                row[f"{side}_{key}"] = _number_of(value)
        for key in ("out_of_sample_rank", "in_sample_per_day", "out_of_sample_per_day",
                    "choice_changed"):
            if key in fold:
                row[key] = fold[key]
        rows.append(row)
    frame = pd.DataFrame(rows).set_index("fold")
    for column in frame.columns:
        if column in ("train_from", "train_to", "test_from", "test_to") or \
                column.endswith(("max_drawdown_start", "max_drawdown_end",
                "max_drawdown_mtm_start", "max_drawdown_mtm_end")):
            frame[column] = pd.to_datetime(frame[column], utc=True)
        elif frame[column].isna().all() and frame[column].dtype == object:
            # A figure none in every fold (the returns without a balance).
            frame[column] = frame[column].astype(np.float64)
    return frame


@pytest.mark.parametrize("windows, extra, options", [
    ("3d:1d", {"train": "3d", "test": "1d"}, []),
    # Weekend folds choose nothing; money adds its figures.
    ("2d:1d", {"train": "2d", "test": "1d", "point_value": 10.0, "min_orders": 2},
     ["--point-value", "10", "--min-orders", "2"]),
    # A balance adds the returns, of the stitched test windows too.
    ("1d:1d", {"train": "1d", "test": "1d", "point_value": 10.0, "balance": 10000.0},
     ["--point-value", "10", "--balance", "10000"]),
])
def test_a_walk_forwards_frames_are_its_json_bit_for_bit(tool, sample, tmp_path, windows, extra,
                                                         options):
    _cli(tool, sample / "ticks.csv", "-s", sample / "stealth.toml", "-o", sample / "orders.csv",
         "--sweep", "StopLossPoints=100:300:100", "--sweep", "UseTrailing=0,1",
         "--walk-forward", windows, *options, "--json", "cli.json", cwd=tmp_path)
    data = json.loads((tmp_path / "cli.json").read_text())
    result = tarnvex.walk_forward(sample / "ticks.csv", sample / "stealth.toml",
                                  {"StopLossPoints": [100, 200, 300], "UseTrailing": [0, 1]},
                                  sample / "orders.csv", **extra)
    _same_frame(_parsed_folds(data), result.folds)
    stitched = {key: _number_of(value) for key, value in data["out_of_sample"].items()
                if key != "equity"}
    for key in ("max_drawdown_start", "max_drawdown_end",
                "max_drawdown_mtm_start", "max_drawdown_mtm_end"):
        if stitched[key] is not None:
            stitched[key] = pd.Timestamp(stitched[key])
    _same_stats(pd.Series(stitched, dtype=object), result)
    curve = data["out_of_sample"]["equity"]
    np.testing.assert_array_equal(_bits([row["cumulative_points"] for row in curve]),
                                  _bits(result.equity))
    assert list(result.equity.index) == [pd.Timestamp(row["time"]) for row in curve]


@pytest.mark.skipif(not tarnvex._tarnvex._html_report_available(),
                    reason="built without the charting library")
def test_the_reports_are_the_command_lines(tool, sample, tmp_path):
    _cli(tool, sample / "ticks.csv", "-s", sample / "step.toml", "-o", sample / "orders.csv",
         "--report", "replay.html", cwd=tmp_path)
    _cli(tool, sample / "ticks.csv", "-s", sample / "step.toml", "-o", sample / "orders.csv",
         "--sweep", "StepPoints=30:90:10", "--sweep", "UseTrailing=0,1", "--report",
         "sweep.html", cwd=tmp_path)
    mine = tmp_path / "mine"
    mine.mkdir()
    tarnvex.replay(sample / "ticks.csv", sample / "step.toml", sample / "orders.csv",
                   record_chart=True).report(mine / "replay.html")
    tarnvex.sweep(sample / "ticks.csv", sample / "step.toml",
                  {"StepPoints": range(30, 91, 10), "UseTrailing": [0, 1]}, sample / "orders.csv",
                  report=mine / "sweep.html")
    assert sorted(p.name for p in mine.iterdir()) == ["replay.html", "sweep.html"]
    for name in ("replay.html", "sweep.html"):
        assert (mine / name).read_bytes() == (tmp_path / name).read_bytes(), name
