"""The example notebook runs, headless, in a kernel of this interpreter: it
cannot rot."""

import json
import os
import sys
from pathlib import Path

import nbclient
import nbformat

EXAMPLES = Path(__file__).resolve().parents[2] / "examples"


def test_the_example_notebook_runs(tmp_path, monkeypatch):
    # A kernel of this interpreter (the one tarnvex is installed in), found
    # ahead of the system's own.
    kernel = tmp_path / "kernels" / "tarnvex-test"
    kernel.mkdir(parents=True)
    (kernel / "kernel.json").write_text(json.dumps({
        "argv": [sys.executable, "-m", "ipykernel_launcher", "-f", "{connection_file}"],
        "display_name": "tarnvex test", "language": "python"}))
    monkeypatch.setenv("JUPYTER_PATH", str(tmp_path))
    monkeypatch.setenv("PYDEVD_DISABLE_FILE_VALIDATION", "1")
    monkeypatch.setenv("MPLBACKEND", "module://matplotlib_inline.backend_inline")
    notebook = nbformat.read(EXAMPLES / "replay.ipynb", as_version=4)
    client = nbclient.NotebookClient(notebook, timeout=300, kernel_name="tarnvex-test",
                                     resources={"metadata": {"path": str(EXAMPLES)}})
    client.execute()
    outputs = [output for cell in notebook.cells if cell.cell_type == "code"
               for output in cell.outputs]
    assert not [o for o in outputs if o.output_type == "error"]
    # The replay's summary table, the two figures, the frames.
    assert sum("image/png" in o.get("data", {}) for o in outputs) == 2
    assert any("tarnvex replay" in o.get("data", {}).get("text/html", "") for o in outputs)
