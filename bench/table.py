#!/usr/bin/env python3
"""Turns the JSON output of tarnvex-bench into a table of time per call,
the library next to the floor, with their ratio. With repetitions, the
median of each benchmark is used.

    tarnvex-bench --benchmark_format=json --benchmark_repetitions=5 > run.json
    bench/table.py run.json [--mixed]
"""
import json
import sys


def main():
    args = [a for a in sys.argv[1:] if not a.startswith("--")]
    mixed_only = "--mixed" in sys.argv
    with open(args[0]) if args else sys.stdin as source:
        run = json.load(source)
    times = {}
    for bench in run["benchmarks"]:
        aggregate = bench.get("aggregate_name")
        if aggregate not in (None, "median"):
            continue
        name = bench.get("run_name", bench["name"])
        library, export, path = name.split("/")[:3]
        if aggregate is None and (library, export, path) in times:
            continue
        factor = {"ns": 1.0, "us": 1e3, "ms": 1e6, "s": 1e9}[bench["time_unit"]]
        times[(library, export, path)] = bench["real_time"] * factor
    print("| export | inputs | Tarnvex ns/call | floor ns/call | ratio |")
    print("|---|---|---:|---:|---:|")
    for (library, export, path), ns in times.items():
        if library != "Tarnvex" or (mixed_only and path != "Mixed"):
            continue
        floor = times.get(("Floor", export, path))
        ratio = f"{ns / floor:.2f}" if floor else "-"
        floor_text = f"{floor:.2f}" if floor else "-"
        print(f"| {export} | {path} | {ns:.2f} | {floor_text} | {ratio} |")


if __name__ == "__main__":
    main()
