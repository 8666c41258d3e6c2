#!/usr/bin/env bash
# Retakes docs/replay-report.png: the sample's HTML report, written from the
# sample's relative paths (the report's header names the price file as
# given, so no path of this machine ends up in the picture), shown in
# headless Chromium.
set -euo pipefail
cd "$(dirname "$0")/.."
source scripts/deps.sh
tarnvex_require build tools report browser
cmake --preset release >/dev/null
cmake --build --preset release -j "$(nproc)" --target tarnvex-replay >/dev/null
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
sample=tools/replay/sample
build/release/tools/replay/tarnvex-replay "$sample/ticks.csv" --settings "$sample/stealth.toml" \
  --orders "$sample/orders.csv" --report "$work/report.html" >/dev/null
sandbox=()
[ "$(id -u)" = 0 ] && sandbox=(--no-sandbox)
chromium --headless --disable-gpu --disable-quic --no-first-run --disable-background-networking \
  --disable-component-update --disable-sync --user-data-dir="$work/profile" "${sandbox[@]}" \
  --hide-scrollbars --window-size=1400,2686 --virtual-time-budget=5000 \
  --screenshot="$work/shot.png" "file://$work/report.html" 2>/dev/null
mv "$work/shot.png" docs/replay-report.png
echo "docs/replay-report.png retaken" >&2
