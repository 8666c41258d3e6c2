"""A 100-combination sweep ranked by a score of the caller's (a function of
each combination's stats) against the same sweep ranked by a figure's name:
a benchmark, run by hand.

    build/python-venv/bin/python python/bench/sweep_score_bench.py [--pairs N] [--big]

Each pair runs both sweeps back to back, in turn first; the ratio is the
median of the pairs' ratios. The sample's ticks by default, where the sweep
is short and the score's cost shows most; --big sweeps the 10 million ticks
of tools/replay/bench/common.sh (made there on first use, under
build/bench-data/) as well."""

import argparse
import statistics
import time
from pathlib import Path

import tarnvex

ROOT = Path(__file__).resolve().parents[2]
SAMPLE = ROOT / "tools" / "replay" / "sample"
DATA = ROOT / "build" / "bench-data"
GRID = {"StepPoints": list(range(30, 130))}


def score(stats):
    return stats["total_points"] - 0.5 * stats["max_drawdown_points"]


def timed(prices, orders, maximize):
    start = time.perf_counter()
    frame = tarnvex.sweep(prices, SAMPLE / "stealth.toml", GRID, orders, maximize=maximize)
    elapsed = time.perf_counter() - start
    assert len(frame) == 100
    return elapsed


def pairs(prices, orders, count):
    named, called, ratios = [], [], []
    timed(prices, orders, "total_points")  # the file in the page cache
    for pair in range(count):
        if pair % 2 == 0:
            a = timed(prices, orders, "total_points")
            b = timed(prices, orders, score)
        else:
            b = timed(prices, orders, score)
            a = timed(prices, orders, "total_points")
        named.append(a)
        called.append(b)
        ratios.append(b / a)
    return statistics.median(named), statistics.median(called), statistics.median(ratios)


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--pairs", type=int, default=21)
    parser.add_argument("--big", action="store_true")
    options = parser.parse_args()
    runs = [("sample ticks", SAMPLE / "ticks.csv", SAMPLE / "orders.csv")]
    if options.big:
        runs.append(("10 M ticks", DATA / "ticks-10000000.csv", DATA / "orders-10000000.csv"))
    for what, prices, orders in runs:
        count = options.pairs if what == "sample ticks" else max(3, options.pairs // 4)
        named, called, ratio = pairs(prices, orders, count)
        print(f"{what}: 100 combinations, maximize='total_points' {named * 1e3:.1f} ms, "
              f"a function {called * 1e3:.1f} ms: {ratio:.3f} times (median of {count} pairs)")


if __name__ == "__main__":
    main()
