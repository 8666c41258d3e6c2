"""docs/python.md's "From a signal to a report" runs as written: read, signal,
orders, replay, report, sweep with a score and a constraint, heatmap, and a
walk-forward on a cluster of processes."""

import os
import re
import subprocess
import sys

import pytest

from conftest import ROOT

pytest.importorskip("distributed")


def test_the_walkthrough_runs_from_the_top_folder(tmp_path):
    text = (ROOT / "docs" / "python.md").read_text(encoding="utf-8")
    section = text[text.index("## From a signal to a report"):]
    snippet = re.search(r"```python\n(.*?)```", section, re.S).group(1)
    # The report lands in a folder of the test's own, the sample read in place.
    (tmp_path / "tools").symlink_to(ROOT / "tools")
    checks = (
        "\nassert result.stats['orders'] >= 1"
        "\nassert (table['MaxLossPoints'] < 2 * table['StepPoints']).all()"
        "\nassert list(table['score']) == sorted(table['score'], reverse=True)"
        "\nassert best.shape == (3, 4)"
        "\nassert folds.stats['orders'] >= 1"
        "\nprint('ran')"
    )
    done = subprocess.run([sys.executable, "-c", snippet + checks], cwd=tmp_path,
                          capture_output=True, text=True, timeout=300,
                          env={**os.environ, "PYTHONWARNINGS": "ignore::DeprecationWarning"})
    assert done.returncode == 0, done.stderr
    assert done.stdout.split()[-1] == "ran"
    assert (tmp_path / "signal.html").stat().st_size > 10_000
