"""Where the tests find the built command line, the sample and the golden
answers: the release build of this checkout unless the environment says."""

import os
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


def pytest_sessionstart(session):
    """Under the test script the package must be the installed one, never
    the source folder."""
    if os.environ.get("TARNVEX_EXPECT_INSTALLED"):
        import tarnvex

        if "site-packages" not in tarnvex.__file__:
            raise pytest.UsageError(f"tarnvex was imported from {tarnvex.__file__}, not from "
                                    "an installation")
