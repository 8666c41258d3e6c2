"""The vectorised exports against a C loop calling the export over the same
arrays, and the fixed cost of one call: a benchmark, run by hand.

    build/python-venv/bin/python python/bench/exports_bench.py

It builds the C loop (python/bench/c_loop.c) against the library inside the
installed package, so both call the same shared library."""

import os
import subprocess
import sys
import tempfile
import timeit
from pathlib import Path

import numpy as np

import tarnvex

ROOT = Path(__file__).resolve().parents[2]
ROWS = 1_000_000


def snapshots(rows):
    """Buys and sells around 1.1000 at profits spread over every rung."""
    rng = np.random.default_rng(20241225)
    out = np.zeros((rows, 9))
    out[:, 1] = rng.integers(0, 2, rows)
    out[:, 2] = 1.1 + rng.normal(0, 0.01, rows)
    out[:, 3] = out[:, 2] + 0.0001
    out[:, 4] = 1.1
    out[:, 8] = rng.normal(0, 100, rows)
    return out


def main():
    rows = snapshots(ROWS)
    flags = np.array([0, 1, 0, 0], dtype=np.int32)
    params = np.zeros(11)
    params[[0, 1, 3, 9, 10]] = [20, 1, 100, 0.0001, 10]
    vectorised = min(timeit.repeat(lambda: tarnvex.manage_profit(flags, params, rows), number=3,
                                   repeat=7)) / 3 / ROWS * 1e9
    one = rows[:1]
    fixed = min(timeit.repeat(lambda: tarnvex.manage_profit(flags, params, one), number=20000,
                              repeat=7)) / 20000 * 1e6
    with tempfile.TemporaryDirectory() as folder:
        data = Path(folder) / "snapshots.bin"
        rows.tofile(data)
        program = Path(folder) / "c_loop"
        library = Path(tarnvex.__file__).parent / "libTarnvex.so.1"
        subprocess.run(["cc", "-O2", "-I", str(ROOT / "include"), str(ROOT / "python/bench/c_loop.c"),
                        str(library), f"-Wl,-rpath,{library.parent}", "-o", str(program)],
                       check=True)
        loop = float(subprocess.run([str(program), str(data), str(ROWS)], check=True,
                                    capture_output=True, text=True).stdout)
    print(f"manage_profit over {ROWS:,} snapshots: {vectorised:.2f} ns a row; "
          f"a C loop over the same arrays: {loop:.2f} ns a call; ratio {vectorised / loop:.2f} "
          "(aim: at most 1.5)")
    print(f"one call of one snapshot: {fixed:.2f} us (aim: under 5)")


if __name__ == "__main__":
    sys.exit(main())
