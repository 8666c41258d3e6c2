"""Where the tests find the built command line, the sample and the golden
answers: the release build of this checkout unless the environment says."""

import os
from pathlib import Path

import pytest

ROOT = Path(__file__).resolve().parents[2]


def _path(variable, default):
    return Path(os.environ.get(variable, ROOT / default))


@pytest.fixture(scope="session")
def tool():
    path = _path("TARNVEX_REPLAY_TOOL", "build/release/tools/replay/tarnvex-replay")
    if not path.exists():
        pytest.fail(f"no tarnvex-replay at {path}: build the release preset first")
    return path


@pytest.fixture(scope="session")
def sample():
    return ROOT / "tools" / "replay" / "sample"


@pytest.fixture(scope="session")
def answers_tool():
    path = _path("TARNVEX_ANSWERS_TOOL", "build/release/tests/equality/tarnvex-equality-answers")
    if not path.exists():
        pytest.fail(f"no tarnvex-equality-answers at {path}: build the release preset first")
    return path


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
