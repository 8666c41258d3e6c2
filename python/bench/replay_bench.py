"""A replay of the 10-million-tick benchmark file from a DataFrame against the
command line reading the CSV of it, and what the replay adds to the memory
of the process: a benchmark, run by hand.

    build/python-venv/bin/python python/bench/replay_bench.py

The tick file and its orders are those of tools/replay/bench/common.sh
(made there on first use, under build/bench-data/); the DataFrame's
columns are kept beside them as .npy files, so that reading the CSV with
pandas is paid once."""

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


def main():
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
