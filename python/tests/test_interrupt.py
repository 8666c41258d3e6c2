"""Ctrl-C stops a long sweep, and the engine leaves the interpreter as it
found it."""

import os
import signal
import threading
import time

import pandas as pd
import pytest

import tarnvex


def _long_sweep(sample):
    return dict(prices=sample / "ticks.csv", settings=sample / "stealth.toml",
                grid={"StepPoints": range(10, 600), "StopGapPoints": range(5, 60, 5)},
                orders=sample / "orders.csv")


@pytest.mark.parametrize("jobs, progress", [(1, False), (0, False), (0, True)])
def test_ctrl_c_stops_a_sweep(sample, jobs, progress):
    timer = threading.Timer(0.3, lambda: os.kill(os.getpid(), signal.SIGINT))
    timer.start()
    started = time.perf_counter()
    with pytest.raises(KeyboardInterrupt):
        tarnvex.sweep(jobs=jobs, progress=progress, **_long_sweep(sample))
    stopped = time.perf_counter() - started
    timer.join()
    # The whole sweep takes many seconds; stopped, it is gone in a moment
    # (the figure is printed for the record, not asserted).
    print(f"stopped after {stopped:.2f} s")
    # The next run works as ever.
    frame = tarnvex.sweep(sample / "ticks.csv", sample / "stealth.toml", {"StepPoints": [40, 60]},
                          sample / "orders.csv")
    assert len(frame) == 2
