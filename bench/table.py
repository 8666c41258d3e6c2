#!/usr/bin/env python3
"""Turns the JSON output of tarnvex-bench into a table of time per call,
the library next to the floor, with their ratio. With repetitions, the
median of each benchmark is used.

    tarnvex-bench --benchmark_format=json --benchmark_repetitions=5 > run.json
    bench/table.py run.json [--mixed] [--before=older.json]

--mixed keeps the Mixed rows only; --before adds the library's times from
an earlier run (of another build, loaded with --tarnvex=PATH).
"""
import json
import sys


def load(path):
    with open(path) as source:
        run = json.load(source)
    times = {}
    for bench in run["benchmarks"]:
        aggregate = bench.get("aggregate_name")
        if aggregate not in (None, "median"):
            continue
        name = bench.get("run_name", bench["name"])
        key = tuple(name.split("/")[:3])
        if aggregate is None and key in times:
            continue
        factor = {"ns": 1.0, "us": 1e3, "ms": 1e6, "s": 1e9}[bench["time_unit"]]
        times[key] = bench["real_time"] * factor
    return times


def main():
    files = [a for a in sys.argv[1:] if not a.startswith("--")]
    mixed_only = "--mixed" in sys.argv
    before_files = [a.split("=", 1)[1] for a in sys.argv[1:] if a.startswith("--before=")]
    times = load(files[0])
    before = load(before_files[0]) if before_files else None
    header = "| export | inputs |"
    rule = "|---|---|"
    if before is not None:
        header += " before ns/call |"
        rule += "---:|"
    print(header + " Tarnvex ns/call | floor ns/call | ratio |")
    print(rule + "---:|---:|---:|")
    for (library, export, path), ns in times.items():
        if library != "Tarnvex" or (mixed_only and path != "Mixed"):
            continue
        floor = times.get(("Floor", export, path))
        row = f"| {export} | {path} |"
        if before is not None:
            old = before.get((library, export, path))
            row += f" {old:.2f} |" if old else " - |"
        row += f" {ns:.2f} |"
        row += f" {floor:.2f} | {ns / floor:.2f} |" if floor else " - | - |"
        print(row)


if __name__ == "__main__":
    main()
