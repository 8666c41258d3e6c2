"""A replay of the 10-million-tick benchmark file from a DataFrame against the
command line reading the CSV of it, and what the replay adds to the memory
of the process: a benchmark, run by hand.

    build/python-venv/bin/python python/bench/replay_bench.py [--sample]

It then times, on the sample, the first `.stats` and `.orders` of a fresh
Result (the typed figures and the orders bound from the engine's result)
against the same figures parsed from the Result's JSON, as the package
made them before; --sample times only that.

The tick file and its orders are those of tools/replay/bench/common.sh
(made there on first use, under build/bench-data/); the DataFrame's
columns are kept beside them as .npy files, so that reading the CSV with
pandas is paid once."""

import json
import resource
import statistics
import subprocess
import sys
import time
from pathlib import Path

import numpy as np
import pandas as pd

import tarnvex

ROOT = Path(__file__).resolve().parents[2]
DATA = ROOT / "build" / "bench-data"
TICKS = DATA / "ticks-10000000.csv"
ORDERS = DATA / "orders-10000000.csv"
SETTINGS = ROOT / "tools" / "replay" / "sample" / "stealth.toml"
TOOL = ROOT / "build" / "release" / "tools" / "replay" / "tarnvex-replay"


def frame():
    columns = {name: DATA / f"ticks-10000000.{name}.npy" for name in ("time", "bid", "ask")}
    if not all(path.exists() for path in columns.values()):
        ticks = pd.read_csv(TICKS, index_col="time", parse_dates=["time"],
                            float_precision="round_trip")
        np.save(columns["time"], ticks.index.asi8)
        np.save(columns["bid"], ticks["bid"].to_numpy())
        np.save(columns["ask"], ticks["ask"].to_numpy())
    return pd.DataFrame({"bid": np.load(columns["bid"]), "ask": np.load(columns["ask"])},
                        index=pd.DatetimeIndex(np.load(columns["time"]), tz="UTC"))


def peak_mib():
    return resource.getrusage(resource.RUSAGE_SELF).ru_maxrss / 1024


def stats_as_before(result):
    """What the first .stats cost before the results were bound: the JSON
    written and parsed, and every run's orders, figures and exit reasons
    made from it."""
    data = json.loads(result.to_json())
    for run in data["runs"]:
        orders = pd.DataFrame(run["orders"])
        for column in ("open_time", "close_time"):
            orders[column] = pd.to_datetime(orders[column], utc=True)
        stats = pd.Series({**run["summary"], **run["statistics"]}, dtype=object)
        for key in ("max_drawdown_start", "max_drawdown_end", "max_drawdown_mtm_start",
                    "max_drawdown_mtm_end"):
            if stats.get(key) is not None:
                stats[key] = pd.Timestamp(stats[key])
        pd.DataFrame(run["by_exit_reason"]).set_index("reason")


def first_stats():
    """The first .stats, and .stats with .orders, of a Result of the sample,
    and the same made from its JSON as before: medians of 201 fresh Results
    each."""
    sample = ROOT / "tools" / "replay" / "sample"
    ticks = pd.read_csv(sample / "ticks.csv", index_col="time", parse_dates=["time"],
                        float_precision="round_trip")
    bound, both, parsed, replays = [], [], [], []
    for _ in range(201):
        start = time.perf_counter()
        result = tarnvex.replay(ticks, sample / "stealth.toml", sample / "orders.csv")
        replays.append(time.perf_counter() - start)
        start = time.perf_counter()
        result.stats
        bound.append(time.perf_counter() - start)
        result = tarnvex.replay(ticks, sample / "stealth.toml", sample / "orders.csv")
        start = time.perf_counter()
        result.stats, result.orders
        both.append(time.perf_counter() - start)
        result = tarnvex.replay(ticks, sample / "stealth.toml", sample / "orders.csv")
        start = time.perf_counter()
        stats_as_before(result)
        parsed.append(time.perf_counter() - start)
    print(f"the sample: replay {statistics.median(replays) * 1e3:.2f} ms; first .stats "
          f"{statistics.median(bound) * 1e3:.3f} ms, with .orders "
          f"{statistics.median(both) * 1e3:.3f} ms (aim: under 1 ms), made from the JSON as "
          f"before {statistics.median(parsed) * 1e3:.3f} ms (medians of 201)")


def main():
    first_stats()
    if "--sample" in sys.argv[1:]:
        return 0
    if not TICKS.exists() or not ORDERS.exists() or not TOOL.exists():
        subprocess.run(["bash", str(ROOT / "tools/replay/bench/common.sh")], check=True)
    prices = frame()
    before = peak_mib()
    runs = []
    for _ in range(7):
        start = time.perf_counter()
        result = tarnvex.replay(prices, SETTINGS, ORDERS, name=str(TICKS))
        runs.append(time.perf_counter() - start)
    added = peak_mib() - before
    cli = []
    for _ in range(7):
        start = time.perf_counter()
        subprocess.run([str(TOOL), str(TICKS), "-s", str(SETTINGS), "-o", str(ORDERS),
                        "--summary-only", "--no-progress"], check=True, capture_output=True)
        cli.append(time.perf_counter() - start)
    same = result.to_json() == tarnvex.replay(TICKS, SETTINGS, ORDERS).to_json()
    rows = len(prices)
    print(f"{rows:,} ticks, {len(result.orders)} orders; the replay from the file gives the same "
          f"JSON: {same}")
    print(f"from a DataFrame: {statistics.median(runs):.3f} s (median of 7); the command line "
          f"reading the CSV: {statistics.median(cli):.3f} s; "
          f"{statistics.median(cli) / statistics.median(runs):.1f}x faster (aim: at least 3x)")
    print(f"memory added by the replay: {added:.0f} MiB, against {rows * 24 / 2 ** 20:.0f} MiB "
          "for one copy of the prices as quotes (aim: at most one copy)")


if __name__ == "__main__":
    sys.exit(main())
