"""read_prices against the documented pd.read_csv on 2 million ticks: the
time of each (medians) and the peak memory its first reading adds to a
fresh process: a benchmark, run by hand.

    build/python-venv/bin/python python/bench/read_prices_bench.py [--ticks N] [--runs N]

The tick file is made by tools/replay/sample/generate.py as
tools/replay/bench/common.sh makes its files (TICKS=2000000), under
build/bench-data/, on first use. Each reading runs in a process of its own,
so that its peak memory is its own; the frames are compared once, value for
value and time for time."""

import argparse
import json
import statistics
import subprocess
import sys
from pathlib import Path

ROOT = Path(__file__).resolve().parents[2]
DATA = ROOT / "build" / "bench-data"

CHILD = r"""
import json, resource, sys, time
import numpy as np, pandas as pd
import tarnvex
path, how, runs = sys.argv[1], sys.argv[2], int(sys.argv[3])
def peak():
    return resource.getrusage(resource.RUSAGE_SELF).ru_maxrss / 1024
def read():
    if how == "read_prices":
        return tarnvex.read_prices(path)
    return pd.read_csv(path, index_col="time", parse_dates=["time"],
                       float_precision="round_trip")
# The peak of the first reading, in a process that has read nothing yet:
# the allocator keeps what later readings free, which is not theirs.
before = peak()
times = []
for run in range(runs):
    start = time.perf_counter()
    frame = read()
    times.append(time.perf_counter() - start)
    if run == 0:
        added = peak() - before
    del frame
print(json.dumps({"times": times, "added_mib": added}))
"""

CHECK = r"""
import sys
import numpy as np, pandas as pd
import tarnvex
path = sys.argv[1]
ours = tarnvex.read_prices(path)
theirs = pd.read_csv(path, index_col="time", parse_dates=["time"], float_precision="round_trip")
assert ours.index.asi8.tolist() == theirs.index.asi8.tolist()
for column in ("bid", "ask"):
    assert ours[column].to_numpy().view(np.int64).tolist() == \
        theirs[column].to_numpy().view(np.int64).tolist()
print(len(ours), "rows alike, bit for bit")
"""


def ticks_file(ticks):
    path = DATA / f"ticks-{ticks}.csv"
    if not path.exists():
        DATA.mkdir(parents=True, exist_ok=True)
        partial = path.with_suffix(".csv.tmp")
        subprocess.run([sys.executable, str(ROOT / "tools" / "replay" / "sample" / "generate.py"),
                        "--ticks", str(ticks), "--interval", "0.25", "--out", str(partial)],
                       check=True)
        partial.rename(path)
    return path


def measure(path, how, runs):
    done = subprocess.run([sys.executable, "-c", CHILD, str(path), how, str(runs)],
                          check=True, capture_output=True, text=True)
    return json.loads(done.stdout)


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--ticks", type=int, default=2_000_000)
    parser.add_argument("--runs", type=int, default=7, help="readings by read_prices")
    parser.add_argument("--csv-runs", type=int, default=3, help="readings by read_csv")
    arguments = parser.parse_args()
    path = ticks_file(arguments.ticks)
    print(f"{path.name}: {path.stat().st_size / 2**20:.0f} MiB")
    subprocess.run([sys.executable, "-c", CHECK, str(path)], check=True)
    ours = measure(path, "read_prices", arguments.runs)
    theirs = measure(path, "read_csv", arguments.csv_runs)
    # One copy of the prices as the frame holds them: the times and two
    # columns of doubles.
    one_copy = arguments.ticks * 24 / 2**20
    for name, got in (("read_prices", ours), ("read_csv", theirs)):
        print(f"{name:12} median {statistics.median(got['times']):.3f} s, best "
              f"{min(got['times']):.3f} s of {len(got['times'])}; peak memory added "
              f"{got['added_mib']:.0f} MiB (the frame alone {one_copy:.0f} MiB)")
    ratio = statistics.median(theirs["times"]) / statistics.median(ours["times"])
    print(f"read_prices is {ratio:.1f} times faster (medians; the aim: at least 20)")


if __name__ == "__main__":
    main()
