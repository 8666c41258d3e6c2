#!/usr/bin/env bash
# Builds tarnvex-replay and replays the shipped sample: five days of
# synthetic EUR/USD-like ticks, eight orders, the stealth-mode settings.
# Prints the event table and the summary, draws build/replay-sample.svg and
# writes the interactive report build/replay-sample.html.
# Any further arguments go to the tool (e.g. -s tools/replay/sample/safe.toml
# to use other settings, since a later option wins).
set -euo pipefail
cd "$(dirname "$0")/.."
source scripts/deps.sh
tarnvex_require build tools
# The report needs the charting library from npm; without it the rest runs.
report=()
if tarnvex_require report; then
  report=(--report build/replay-sample.html)
else
  echo "(no HTML report without the packages above)" >&2
fi
cmake --preset release >/dev/null
cmake --build --preset release -j "$(nproc)" --target tarnvex-replay >/dev/null
sample=tools/replay/sample
build/release/tools/replay/tarnvex-replay "$sample/ticks.csv" \
  --settings "$sample/stealth.toml" --orders "$sample/orders.csv" \
  --chart build/replay-sample.svg "${report[@]}" "$@"
echo "Chart: build/replay-sample.svg" >&2
if [ ${#report[@]} -gt 0 ]; then
  echo "Report: build/replay-sample.html (open it in a browser)" >&2
fi
