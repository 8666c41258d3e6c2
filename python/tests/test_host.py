"""The example host script, a bot that manages orders tick by tick with the
exports, ends every order of the sample as the replay engine does."""

import subprocess
import sys
from pathlib import Path

import pytest

HOST = Path(__file__).resolve().parents[2] / "examples" / "python_host.py"


@pytest.mark.parametrize("settings", ["step", "fibonacci", "stealth", "safe"])
def test_the_bot_and_the_engine_agree(sample, settings):
    done = subprocess.run([sys.executable, str(HOST), "--check", "--settings",
                           str(sample / f"{settings}.toml")], capture_output=True, text=True)
    assert done.returncode == 0, done.stdout + done.stderr
    assert "ends every order the same" in done.stdout
