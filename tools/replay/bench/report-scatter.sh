#!/usr/bin/env bash
# How the report's scatter of MAE against profit holds up with many orders:
# the sample's ticks (five days) with ORDERS orders spread over them (5,000
# by default, one every 86 seconds), the
# report written with money, opened in headless Chromium; prints the page's
# load, the scatter's redraw (its unit switched back and forth) and the
# frames the pointer's moves take.
#
#   tools/replay/bench/report-scatter.sh [ORDERS]
set -euo pipefail
cd "$(dirname "$0")/../../.."
source scripts/deps.sh
tarnvex_require build tools report browser
cmake --preset release >/dev/null
cmake --build --preset release -j 4 --target tarnvex-replay >/dev/null
count=${1:-5000}
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
python3 - "$count" >"$work/orders.csv" <<'PY'
import datetime, sys
count = int(sys.argv[1])
start = datetime.datetime(2024, 3, 7, 0, 5, tzinfo=datetime.timezone.utc)
step = 430000 / count  # seconds: all within the sample's five days
print("time,type")
for i in range(count):
    print((start + datetime.timedelta(seconds=step * i)).strftime("%Y-%m-%dT%H:%M:%S.%fZ") + "," +
          ("buy" if i % 3 else "sell"))
PY
sample=tools/replay/sample
build/release/tools/replay/tarnvex-replay --no-progress "$sample/ticks.csv" -s "$sample/stealth.toml" \
  -o "$work/orders.csv" --point-value 10 --currency EUR --summary-only --report "$work/report.html" >/dev/null
node tools/replay/bench/report-scatter.mjs "$work/report.html"
