"""The returns on a balance and the drawdown marked to market through the
package: the command line's figures, bit for bit, and Python's errors."""
import json
import math
import subprocess

import pytest

import tarnvex


def test_the_returns_are_the_command_lines(tool, sample, tmp_path):
    arguments = [sample / "ticks.csv", "-s", sample / "step.toml", "-o", sample / "orders.csv",
                 "--point-value", "10", "--balance", "10000", "--periods-per-year", "365",
                 "--json", "cli.json", "--no-progress"]
    subprocess.run([str(tool), *map(str, arguments)], cwd=tmp_path, check=True,
                   capture_output=True)
    cli = json.loads((tmp_path / "cli.json").read_text())["runs"][0]["statistics"]
    result = tarnvex.replay(sample / "ticks.csv", sample / "step.toml", sample / "orders.csv",
                            point_value=10, balance=10000, periods_per_year=365)
    for name in ("sharpe", "sortino", "cagr", "calmar", "max_drawdown_mtm_points",
                 "max_drawdown_mtm_money"):
        if cli[name] is None:
            assert math.isnan(result.stats[name]), name
        else:
            assert result.stats[name] == cli[name], name
    assert cli["sharpe"] is not None
    plain = tarnvex.replay(sample / "ticks.csv", sample / "step.toml", sample / "orders.csv")
    assert all(math.isnan(plain.stats[name]) for name in ("sharpe", "sortino", "cagr", "calmar"))


def test_a_sweep_ranks_by_the_sharpe(sample):
    frame = tarnvex.sweep(sample / "ticks.csv", sample / "step.toml",
                          {"StepPoints": [20, 60, 100]}, sample / "orders.csv",
                          point_value=1, balance=10000, rank_by="sharpe")
    assert list(frame["sharpe"]) == sorted(frame["sharpe"], reverse=True)


@pytest.mark.parametrize("arguments, words", [
    ({"balance": 1000}, "balance is money: give the point_value too"),
    ({"balance": -1, "point_value": 1}, "balance must be money above zero"),
    ({"periods_per_year": 365, "point_value": 1}, "periods_per_year scales the returns"),
])
def test_a_balance_is_refused_in_pythons_words(sample, arguments, words):
    with pytest.raises(ValueError) as raised:
        tarnvex.replay(sample / "ticks.csv", sample / "step.toml", sample / "orders.csv",
                       **arguments)
    assert words in str(raised.value) and "--" not in str(raised.value), str(raised.value)


def test_a_sweep_on_a_cluster_refuses_a_balance_before_it_starts(sample):
    # The parts of a cluster's sweep hold no returns: refused before any
    # part is sent, in the arguments' own names.
    with pytest.raises(ValueError, match=r"leave out client= or balance="):
        tarnvex.sweep(sample / "ticks.csv", sample / "step.toml", {"StepPoints": [20, 60]},
                      sample / "orders.csv", point_value=1, balance=10000, client=object())
