"""The example notebook runs headless in the kernel it names, the one
scripts/install-python.sh gives the environment: it cannot rot."""

import json
import os
import shutil
import subprocess
import sys
from pathlib import Path

import nbclient
import nbformat
import pytest

EXAMPLES = Path(__file__).resolve().parents[2] / "examples"
# Where install-python.sh puts the environment's kernel.
KERNELS = Path(sys.prefix) / "share" / "jupyter"


def _kernel_of_this_environment():
    notebook = nbformat.read(EXAMPLES / "replay.ipynb", as_version=4)
    name = notebook.metadata.kernelspec.name
    spec = KERNELS / "kernels" / name / "kernel.json"
    if not spec.exists():
        pytest.fail(f"no kernel {name!r} at {spec}: install with scripts/install-python.sh")
    argv = json.loads(spec.read_text())["argv"]
    # The kernel runs this environment's Python, which has tarnvex.
    assert Path(argv[0]).parent.resolve() == Path(sys.executable).parent.resolve()
    return notebook


def test_the_notebook_names_the_environments_kernel():
    assert _kernel_of_this_environment().metadata.kernelspec.name == "tarnvex"


def test_the_example_notebook_runs(monkeypatch):
    notebook = _kernel_of_this_environment()
    monkeypatch.setenv("JUPYTER_PATH", str(KERNELS))
    monkeypatch.setenv("PYDEVD_DISABLE_FILE_VALIDATION", "1")
    monkeypatch.setenv("MPLBACKEND", "module://matplotlib_inline.backend_inline")
    client = nbclient.NotebookClient(notebook, timeout=300,
                                     resources={"metadata": {"path": str(EXAMPLES)}})
    client.execute()
    outputs = [output for cell in notebook.cells if cell.cell_type == "code"
               for output in cell.outputs]
    assert not [o for o in outputs if o.output_type == "error"]
    assert not [o for o in outputs if o.get("name") == "stderr"]
    # The replay's summary table, the two figures, the frames.
    assert sum("image/png" in o.get("data", {}) for o in outputs) == 2
    assert any("tarnvex replay" in o.get("data", {}).get("text/html", "") for o in outputs)


@pytest.mark.skipif(shutil.which("jupyter-execute") is None, reason="no jupyter-execute")
def test_the_notebook_runs_as_a_user_starts_it(tmp_path):
    # As docs/python.md says: Jupyter told where the environment's kernels
    # are, the notebook by its path; it is read, never written.
    _kernel_of_this_environment()
    before = (EXAMPLES / "replay.ipynb").read_bytes()
    env = dict(os.environ, JUPYTER_PATH=str(KERNELS), PYDEVD_DISABLE_FILE_VALIDATION="1",
               MPLBACKEND="agg")
    done = subprocess.run([shutil.which("jupyter-execute"), str(EXAMPLES / "replay.ipynb")],
                          cwd=tmp_path, env=env, capture_output=True, text=True, timeout=300)
    assert done.returncode == 0, done.stderr
    assert (EXAMPLES / "replay.ipynb").read_bytes() == before
    assert list(tmp_path.iterdir()) == []
