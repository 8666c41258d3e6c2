#!/usr/bin/env bash
# Builds the library and runs the demonstration host on a sample order.
set -euo pipefail
cd "$(dirname "$0")/.."
source scripts/deps.sh
tarnvex_require build
cmake --preset release >/dev/null
cmake --build --preset release -j "$(nproc)" --target tarnvex-demo Tarnvex
LD_LIBRARY_PATH="$PWD/build/release/src" build/release/tools/demo/tarnvex-demo
