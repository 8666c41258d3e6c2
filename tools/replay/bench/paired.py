#!/usr/bin/env python3
"""Times two commands as whole processes, in turn (A B A B ...).

  paired.py [--runs N] [--warmup N] -- COMMAND_A ... --vs COMMAND_B ...

Each run is started and reaped here: its wall time is a monotonic clock
around it, its CPU time (user + system) and peak resident memory are the
system's own accounting of the finished process (os.wait4). What the
commands print is thrown away. Every figure is printed as min, median and
max; the ratios A/B are taken pair by pair, so that a machine whose speed
drifts during the runs still gives a fair ratio. Quote the medians.
"""
import argparse
import os
import statistics
import subprocess
import sys
import time


def run(command):
    start = time.monotonic()
    with open(os.devnull, "wb") as null:
        process = subprocess.Popen(command, stdin=subprocess.DEVNULL, stdout=null, stderr=null)
        _, status, usage = os.wait4(process.pid, 0)
    wall = time.monotonic() - start
    if os.waitstatus_to_exitcode(status) != 0:
        sys.exit("paired.py: %s exited with %d" % (command[0], os.waitstatus_to_exitcode(status)))
    return wall, usage.ru_utime + usage.ru_stime, usage.ru_maxrss / 1024.0


def spread(values):
    return "%10.3f %10.3f %10.3f" % (min(values), statistics.median(values), max(values))


def main():
    argv = sys.argv[1:]
    if "--" not in argv or "--vs" not in argv:
        sys.exit(__doc__)
    options = argv[: argv.index("--")]
    rest = argv[argv.index("--") + 1 :]
    a, b = rest[: rest.index("--vs")], rest[rest.index("--vs") + 1 :]
    parser = argparse.ArgumentParser()
    parser.add_argument("--runs", type=int, default=11)
    parser.add_argument("--warmup", type=int, default=1)
    args = parser.parse_args(options)
    for _ in range(args.warmup):
        run(a)
        run(b)
    runs = {"A": [], "B": []}
    for _ in range(args.runs):
        runs["A"].append(run(a))
        runs["B"].append(run(b))
    print("%-14s %10s %10s %10s   (%d pairs)" % ("", "min", "median", "max", args.runs))
    for side in "AB":
        for index, name in ((0, "wall s"), (1, "cpu s"), (2, "peak MiB")):
            print("%-14s %s" % (side + " " + name, spread([r[index] for r in runs[side]])))
    for index, name in ((0, "wall"), (1, "cpu"), (2, "peak")):
        ratios = [x[index] / y[index] for x, y in zip(runs["A"], runs["B"]) if y[index] > 0]
        print("%-14s %s" % ("A/B " + name, spread(ratios)))


if __name__ == "__main__":
    main()
