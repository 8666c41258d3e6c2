#!/usr/bin/env bash
# Builds tarnvex-replay and replays the shipped sample: five days of
# synthetic EUR/USD-like ticks, eight orders, the stealth-mode settings.
# Prints the event table and the summary and draws build/replay-sample.svg.
# Any further arguments go to the tool (e.g. -s tools/replay/sample/safe.toml
# to use other settings, since a later option wins).
set -euo pipefail
cd "$(dirname "$0")/.."
source scripts/deps.sh
tarnvex_require build tools
cmake --preset release >/dev/null
cmake --build --preset release -j "$(nproc)" --target tarnvex-replay >/dev/null
sample=tools/replay/sample
build/release/tools/replay/tarnvex-replay "$sample/ticks.csv" \
  --settings "$sample/stealth.toml" --orders "$sample/orders.csv" \
  --chart build/replay-sample.svg "$@"
echo "Chart: build/replay-sample.svg" >&2
