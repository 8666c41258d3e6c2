"""A replay, a sweep and a walk-forward from Python give the command line's
figures for the same run: from a DataFrame figure for figure, from the file
byte for byte."""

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
    return done.stdout


def _ticks(sample):
    return pd.read_csv(sample / "ticks.csv", index_col="time", parse_dates=["time"],
                       float_precision="round_trip")


def _bars(sample):
    return pd.read_csv(sample / "bars-1m.csv", index_col="time", parse_dates=["time"],
                       float_precision="round_trip")


def _without_name(text):
    data = json.loads(text)
    data.pop("prices")
    return data


@pytest.mark.parametrize("settings, extra", [
    ("step.toml", {}),
    ("safe.toml", {"point_value": 10.0, "currency": "EUR", "commission": 1.5}),
    ("stealth.toml", {"min_stop_distance": 50.0, "slippage": 2.0}),
])
def test_a_replay_of_the_sample_is_the_command_lines(tool, sample, tmp_path, settings, extra):
    options = []
    for key, value in extra.items():
        options += [f"--{key.replace('_', '-')}", value]
    _cli(tool, sample / "ticks.csv", "-s", sample / settings, "-o", sample / "orders.csv",
         "--json", "cli.json", *options, cwd=tmp_path)
    cli = (tmp_path / "cli.json").read_text()
    from_file = tarnvex.replay(sample / "ticks.csv", sample / settings, sample / "orders.csv",
                               **extra)
    assert from_file.to_json().replace(str(sample / "ticks.csv"), "X") == \
        cli.replace(str(sample / "ticks.csv"), "X")
    frame = tarnvex.replay(_ticks(sample), sample / settings, sample / "orders.csv", **extra)
    assert _without_name(frame.to_json()) == _without_name(cli)
    # The frames carry the same figures.
    data = json.loads(cli)["runs"][0]
    assert frame.stats["total_points"] == data["summary"]["total_points"]
    assert list(frame.orders["profit_points"]) == [o["profit_points"] for o in data["orders"]]
    assert frame.by_exit_reason.loc["stop loss", "orders"] == \
        data["by_exit_reason"][0]["orders"]


@pytest.mark.parametrize("jobs", [1, 4, 16])
def test_the_curve_of_a_tick_frame_is_the_command_lines(tool, sample, tmp_path, jobs):
    # The frame's units sum their equities together; the command line on
    # one thread folds one unit's: the minutes' last values and lows agree
    # bit for bit, whatever is left unsummed on either side.
    _cli(tool, sample / "ticks.csv", "-s", sample / "stealth.toml", "-o", sample / "orders.csv",
         "--equity", "equity.csv", "--jobs", "1", cwd=tmp_path)
    result = tarnvex.replay(_ticks(sample), sample / "stealth.toml", sample / "orders.csv",
                            jobs=jobs)
    equity = pd.read_csv(tmp_path / "equity.csv", float_precision="round_trip")
    sampled = equity[equity["kind"].notna()]
    curve = result.equity_mtm
    assert len(curve) == len(sampled) > 100
    assert curve["kind"].tolist() == sampled["kind"].tolist()
    for column in ("mtm_points", "mtm_low_points"):
        assert curve[column].tolist() == sampled[column].tolist()
    assert (curve.index == pd.DatetimeIndex(pd.to_datetime(sampled["time"], utc=True))).all()


def test_bars_on_every_path_and_the_outputs(tool, sample, tmp_path):
    _cli(tool, sample / "bars-1m.csv", "-s", sample / "fibonacci.toml", "-o",
         sample / "orders.csv", "--path", "all", "--json", "cli.json", "--events", "events.csv",
         "--equity", "equity.csv", "--breakdown", "day", cwd=tmp_path)
    result = tarnvex.replay(_bars(sample), {**_settings(sample / "fibonacci.toml")},
                            sample / "orders.csv", path="all")
    cli = json.loads((tmp_path / "cli.json").read_text())
    assert result.paths == list(tarnvex.PATHS)
    mine = _without_name(result.to_json())
    for run in cli["runs"]:
        run.pop("breakdown")
    cli.pop("prices")
    assert mine == cli
    events = pd.read_csv(tmp_path / "events.csv", float_precision="round_trip")
    assert len(result.events) == len(events)
    assert list(result.events["event"]) == list(events["event"])
    equity = pd.read_csv(tmp_path / "equity.csv", float_precision="round_trip")
    closed = equity[equity["order"].notna()]
    assert result.equity.loc["olhc"].tolist() == \
        closed[closed["path"] == "olhc"]["cumulative_points"].tolist()
    sampled = equity[equity["kind"].notna()]
    for label in result.paths:
        rows = sampled[sampled["path"] == label]
        assert result.equity_mtm.loc[label, "mtm_points"].tolist() == rows["mtm_points"].tolist()
        assert result.equity_mtm.loc[label, "kind"].tolist() == rows["kind"].tolist()
    assert result.stats.loc["total_points", "close"] == \
        next(r for r in cli["runs"] if r["path"] == "close")["summary"]["total_points"]
    day = result.breakdown("day")
    assert day.loc["ohlc", "orders"].sum() == cli["runs"][0]["summary"]["orders"]
    assert result["close"].stats["total_points"] == result.stats.loc["total_points", "close"]


def _settings(path):
    """A settings file as the dict replay() also takes."""
    values = {}
    for line in path.read_text().splitlines():
        if "=" in line and not line.startswith("#"):
            key, value = (part.strip() for part in line.split("=", 1))
            values[key] = {"true": True, "false": False}.get(value, None)
            if values[key] is None:
                values[key] = float(value)
    return values


@pytest.mark.parametrize("rank_by", ["profit-factor", "sqn"])
def test_a_sweep_ranks_as_the_command_line(tool, sample, tmp_path, rank_by):
    _cli(tool, sample / "ticks.csv", "-s", sample / "step.toml", "-o", sample / "orders.csv",
         "--sweep", "StepPoints=30:90:10", "--sweep", "UseTrailing=0,1", "--rank-by",
         rank_by, "--neighbours", "--csv", "cli.csv", cwd=tmp_path)
    cli = pd.read_csv(tmp_path / "cli.csv", index_col="rank", float_precision="round_trip")
    for prices in (sample / "ticks.csv", _ticks(sample)):
        frame = tarnvex.sweep(prices, sample / "step.toml",
                              {"StepPoints": range(30, 91, 10), "UseTrailing": [False, True]},
                              sample / "orders.csv", rank_by=rank_by, neighbours=True)
        expected = cli.copy()
        for column in ("max_drawdown_start", "max_drawdown_end", "max_drawdown_mtm_start",
                    "max_drawdown_mtm_end"):
            expected[column] = pd.to_datetime(expected[column], utc=True)
        # Figures are float64 even where the CSV's are whole numbers; the
        # values are the same (bit for bit in test_results).
        pd.testing.assert_frame_equal(frame, expected, check_dtype=False, check_exact=True)
        assert frame.attrs["ranked_by"] == rank_by
        assert "sqn" in frame.columns


def test_a_walk_forward_is_the_command_lines(tool, sample, tmp_path):
    _cli(tool, sample / "ticks.csv", "-s", sample / "stealth.toml", "-o", sample / "orders.csv",
         "--sweep", "StopLossPoints=100:300:100", "--walk-forward", "3d:1d", "--json", "cli.json",
         cwd=tmp_path)
    cli = (tmp_path / "cli.json").read_text()
    for prices in (sample / "ticks.csv", _ticks(sample)):
        result = tarnvex.walk_forward(prices, sample / "stealth.toml",
                                      {"StopLossPoints": [100, 200, 300]}, sample / "orders.csv",
                                      train="3d", test="1d")
        assert result.to_json() == cli
        data = json.loads(cli)
        assert result.stats["total_points"] == data["out_of_sample"]["total_points"]
        assert len(result.folds) == len(data["folds"])
        assert result.equity.tolist() == \
            [row["cumulative_points"] for row in data["out_of_sample"]["equity"]]


def test_orders_as_a_list_or_a_frame_and_one_at_the_first_price(sample):
    orders = pd.read_csv(sample / "orders.csv")
    from_file = tarnvex.replay(sample / "ticks.csv", sample / "step.toml", sample / "orders.csv")
    listed = tarnvex.replay(sample / "ticks.csv", sample / "step.toml",
                            list(zip(orders["time"], orders["type"])))
    framed = tarnvex.replay(sample / "ticks.csv", sample / "step.toml", orders)
    assert listed.to_json() == from_file.to_json() == framed.to_json()
    first = tarnvex.replay(_ticks(sample), sample / "step.toml", open="sell")
    assert first.orders["side"].tolist() == ["sell"]
    assert first.orders["open_time"].iloc[0] == pd.Timestamp("2024-03-07T00:00:00Z")


def test_another_thread_runs_while_a_replay_runs(sample, beats_while):
    frame = _ticks(sample)

    def sweeps():
        for _ in range(3):
            tarnvex.sweep(frame, sample / "stealth.toml", {"StepPoints": range(10, 400)},
                          sample / "orders.csv", jobs=1)

    # The other thread kept beating while the engine ran (it holds no GIL).
    assert beats_while(sweeps) > 10


def test_inspect_says_what_the_command_line_prints(tool, sample, tmp_path):
    printed = subprocess.run([str(tool), "inspect", str(sample / "bars-1m.csv"), "--PointSize",
                              "0.01"], capture_output=True, text=True).stdout
    facts = tarnvex.inspect(sample / "bars-1m.csv", point_size=0.01)
    assert facts["text"] == printed
    assert facts["kind"] == "bars" and facts["spread_column"]
    assert facts["roles"][:2] == ["time", "open"]
    assert facts["first"] == pd.Timestamp("2024-03-07T00:00:00Z")
    assert facts["suggested_point_size"] == 0.00001 and not facts["point_size_fits"]
    assert facts["refusal"] is None
    bad = tmp_path / "bad.csv"
    bad.write_text("time,bid,ask\n2024-03-07T00:00:00Z,1.1,1.2\n2024-03-07T00:00:02Z,1.1,1.2\n"
                   "2024-03-07T00:00:01Z,1.1,1.2\n2024-03-07T00:00:03Z,1.1,1.2\n")
    refused = tarnvex.inspect(bad)
    assert "goes backwards" in refused["refusal"] and "rows" not in refused


def test_inspect_gives_the_footer_and_the_code_page_of_a_header(tmp_path):
    # A GBK header (日期,买入,卖出) above two ticks, and a footer below them.
    prices = tmp_path / "prices.csv"
    prices.write_bytes(b"\xc8\xd5\xc6\xda,\xc2\xf2\xc8\xeb,\xc2\xf4\xb3\xf6\r\n"
                       b"2024-03-07 09:30:00,10.00,10.02\r\n2024-03-07 09:30:01,10.01,10.03\r\n"
                       b"Source: Example Exchange\r\n\r\n")
    facts = tarnvex.inspect(prices)
    assert facts["refusal"] is None and facts["rows"] == 2
    assert facts["code_page"] == "GBK" and facts["names"] == ["日期", "买入", "卖出"]
    assert facts["footer"] == [(4, "Source: Example Exchange")]
    assert "footer      line 4: not a row, skipped ('Source: Example Exchange')" in facts["text"]
