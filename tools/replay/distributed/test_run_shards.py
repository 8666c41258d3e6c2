#!/usr/bin/env python3
"""The Dask driver on a LocalCluster of several worker processes (loopback
only): the merged parts must be byte for byte what one process prints and
writes, and a part that fails must fail the run with its message.

    REPLAY_TOOL=build/release/tools/replay/tarnvex-replay \\
    REPLAY_SAMPLE_DIR=tools/replay/sample python3 test_run_shards.py
"""

import os
import subprocess
import sys
import tempfile
import unittest

HERE = os.path.dirname(os.path.abspath(__file__))
TOOL = os.environ["REPLAY_TOOL"]
SAMPLE = os.environ["REPLAY_SAMPLE_DIR"]


def sweep(*extra):
    return [os.path.join(SAMPLE, "ticks.csv"), "-s", os.path.join(SAMPLE, "stealth.toml"), "-o",
            os.path.join(SAMPLE, "orders.csv"), "--sweep", "StepPoints=20:200:10", "--sweep",
            "MaxLossPoints=50,100,150", "--neighbours", "--no-progress", "--jobs", "2", *extra]


def driver(folder, parts, workers, arguments, outputs=()):
    command = [sys.executable, os.path.join(HERE, "run_shards.py"), "--parts", str(parts),
               "--workers", str(workers), "--tool", TOOL, *outputs, "--", *arguments]
    return subprocess.run(command, cwd=folder, capture_output=True, check=False)


class ShardsOnALocalCluster(unittest.TestCase):
    def test_merged_parts_are_what_one_process_gives(self):
        with tempfile.TemporaryDirectory() as folder:
            path = lambda name: os.path.join(folder, name)
            one = subprocess.run([TOOL, *sweep("--csv", path("one.csv"), "--json",
                                               path("one.json"), "--top", "30")],
                                 capture_output=True, check=True)
            run = driver(folder, 5, 3, sweep(),
                         ["--csv", path("merged.csv"), "--json", path("merged.json"), "--top",
                          "30"])
            self.assertEqual(run.returncode, 0, run.stderr.decode())
            self.assertEqual(run.stdout, one.stdout)
            for name in ("csv", "json"):
                with open(path(f"one.{name}"), "rb") as a, open(path(f"merged.{name}"), "rb") as b:
                    self.assertEqual(a.read(), b.read(), name)
            # The scheduler spreads the five tasks over the three workers.
            self.assertRegex(run.stderr.decode(),
                             r"5 parts replayed on [23] workers: tcp://127\.0\.0\.1:\d+, ")

    def test_a_failed_part_fails_the_run_with_its_message(self):
        with tempfile.TemporaryDirectory() as folder:
            run = driver(folder, 2, 2, sweep("--rank-by", "luck"))
            self.assertEqual(run.returncode, 2, run.stderr.decode())
            self.assertIn(b"part 1 of 2 failed on", run.stderr)
            self.assertIn(b"tarnvex-replay: --rank-by: 'luck' is none of", run.stderr)
            self.assertEqual(os.listdir(folder), [])


if __name__ == "__main__":
    unittest.main()
