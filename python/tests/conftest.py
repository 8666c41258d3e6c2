"""Where the tests find the built command line, the sample and the golden
answers: the release build of this checkout unless the environment says."""

import os
import threading
import time
from pathlib import Path

import pytest

ROOT = Path(__file__).resolve().parents[2]


def _built(variable, default):
    """A program of the build: where the environment says, else the release
    build of this checkout."""
    path = Path(os.environ.get(variable, ROOT / default))
    if not path.exists():
        pytest.fail(f"no {path.name} at {path}: build the release preset first")
    return path


@pytest.fixture(scope="session")
def tool():
    return _built("TARNVEX_REPLAY_TOOL", "build/release/tools/replay/tarnvex-replay")


@pytest.fixture(scope="session")
def sample():
    return ROOT / "tools" / "replay" / "sample"


@pytest.fixture(scope="session")
def answers_tool():
    return _built("TARNVEX_ANSWERS_TOOL", "build/release/tests/equality/tarnvex-equality-answers")


@pytest.fixture(scope="session")
def golden():
    return ROOT / "tests" / "equality" / "golden.txt"


@pytest.fixture
def beats_while():
    """How often another thread beat (a beat a millisecond or so) while
    run() ran: many times when the engine let go of the GIL."""
    def count(run):
        beats = []
        running = threading.Event()

        def beat():
            running.set()
            while running.is_set():
                beats.append(time.perf_counter())
                time.sleep(0.001)

        thread = threading.Thread(target=beat)
        thread.start()
        running.wait()
        started = time.perf_counter()
        try:
            run()
        finally:
            ended = time.perf_counter()
            running.clear()
            thread.join()
        return sum(1 for t in beats if started < t < ended)
    return count


def pytest_sessionstart(session):
    """Under the test script the package must be the installed one, never
    the source folder."""
    if os.environ.get("TARNVEX_EXPECT_INSTALLED"):
        import tarnvex

        if "site-packages" not in tarnvex.__file__:
            raise pytest.UsageError(f"tarnvex was imported from {tarnvex.__file__}, not from "
                                    "an installation")
