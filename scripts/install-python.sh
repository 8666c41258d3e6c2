#!/usr/bin/env bash
# Installs the Python package tarnvex into a virtual environment of
# Debian's own python3 (/usr/bin/python3, whatever python3 comes first on
# PATH), which sees Debian's numpy and pandas:
#
#   scripts/install-python.sh [VENV]     (default: .venv)
#
# then `VENV/bin/python -c 'import tarnvex'`, or `source VENV/bin/activate`.
# As root it first installs the Debian packages the build needs (the
# groups build, tools, report and python of scripts/deps.sh). pip builds the
# package from python/ with CMake, without build isolation and without an
# index: every package comes from Debian. It gives the environment a
# Jupyter kernel of its own, "tarnvex" (VENV/share/jupyter/kernels).
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
source "$root/scripts/deps.sh"
tarnvex_require build tools report python
venv=${1:-.venv}
if [ ! -x "$venv/bin/python" ]; then
  /usr/bin/python3 -m venv --system-site-packages "$venv"
fi
"$venv/bin/python" -m pip install --no-build-isolation --no-index --no-cache-dir --quiet \
  "$root/python"
# The environment's own Jupyter kernel, which the example notebook names:
# Debian's kernel runs /usr/bin/python3, which does not see the package.
"$venv/bin/python" -m ipykernel install --prefix "$venv" --name tarnvex \
  --display-name "Python (tarnvex)" >/dev/null
"$venv/bin/python" -c 'import tarnvex; print("tarnvex", tarnvex.__version__, "in", tarnvex.__file__)'
