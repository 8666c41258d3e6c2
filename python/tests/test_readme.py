"""README's Python snippet runs as written, from the checkout's top folder,
as a user who copies it does."""

import re
import subprocess
import sys

from conftest import ROOT


def test_the_readme_snippet_runs():
    text = (ROOT / "README.md").read_text(encoding="utf-8")
    section = text[text.index("### In Python"):]
    snippet = re.search(r"```python\n(.*?)```", section, re.S).group(1)
    done = subprocess.run([sys.executable, "-c", snippet + "\nprint(action[0], stop[0], target[0])"],
                          cwd=ROOT, capture_output=True, text=True)
    assert done.returncode == 0, done.stderr
    # The README's worked call in C: stop 100.40, target 101.00.
    assert done.stdout.split() == ["-1", "100.4", "101.0"]
