#!/usr/bin/env bash
# This build of tarnvex-replay against another (OLD_TOOL, for example one
# built from an older revision), in whole-process runs paired A B A B on
# the same machine (bench/paired.py; A is this build, B the old one):
#
#   tools/replay/bench/against.sh OLD_TOOL [RUNS]
#
# The rows: the 10 million ticks of throughput.sh on every core, with their
# time against `wc -l` on the same file; 372,000 one-minute bars on every
# core and on one (`--jobs 1`, where CPU time is the figure: an older build
# may still parse on other threads), with their peak memory; the sweep of
# 100 combinations of sweep.sh over the ticks. The bars are a year of the
# sample generator's 1-minute bid bars (generate.py --bars-out), the first
# 372,000, timed in Unix seconds (ISO times cost every build a date parse
# per minute, which would hide the rest), with an order every two weeks.
# They are made under build/bench-data on first use.
source "$(dirname "$0")/common.sh"
old=$(realpath "$1")
pairs=${2:-11}
bars=$data/bars-372000.csv
bar_orders=$data/bar-orders-372000.csv
if [ ! -f "$bars" ]; then
  echo "Generating $bars ..." >&2
  python3 "$sample/generate.py" --days 370 --interval 5 --start 2024-01-01 --out /dev/null \
    --bars-out "$bars.iso"
  python3 - "$bars.iso" "$bars.tmp" "$bar_orders" <<'PY'
import datetime, sys
source, out, orders = sys.argv[1:]
lines = open(source).read().splitlines()[: 372000 + 1]
parse = lambda t: datetime.datetime.fromisoformat(t.rstrip("Z")).replace(tzinfo=datetime.timezone.utc)
with open(out, "w") as f:
    f.write(lines[0] + "\n")
    for line in lines[1:]:
        time, rest = line.split(",", 1)
        f.write("%d,%s\n" % (parse(time).timestamp(), rest))
with open(orders, "w") as o:
    o.write("time,type\n")
    t, end, i = parse(lines[1].split(",")[0]), parse(lines[-1].split(",")[0]), 0
    while t < end:
        o.write("%s,%s\n" % (t.strftime("%Y-%m-%dT%H:%M:%SZ"), "buy" if i % 2 == 0 else "sell"))
        t += datetime.timedelta(weeks=2)
        i += 1
PY
  rm "$bars.iso"
  mv "$bars.tmp" "$bars"
fi
cat "$file" "$bars" >/dev/null
paired() { python3 tools/replay/bench/paired.py --runs "$pairs" -- "$@"; }
quiet=(--summary-only --no-progress)
ticks=("$file" -s "$sample/stealth.toml" -o "$orders" "${quiet[@]}")
minutes=("$bars" -s "$sample/stealth.toml" -o "$bar_orders" "${quiet[@]}")
sweep=("$file" -s "$sample/stealth.toml" -o "$orders" --sweep StepPoints=30:129:1 --no-progress
  --csv "$data/sweep-against.csv")
echo "== 10 M ticks, every core (A: $tool, B: $old)"
paired "$tool" "${ticks[@]}" --vs "$old" "${ticks[@]}"
echo "== the same against wc -l (B)"
paired "$tool" "${ticks[@]}" --vs wc -l "$file"
echo "== 372 k 1-minute bars, every core"
paired "$tool" "${minutes[@]}" --vs "$old" "${minutes[@]}"
echo "== the same, --jobs 1"
paired "$tool" "${minutes[@]}" --jobs 1 --vs "$old" "${minutes[@]}" --jobs 1
echo "== sweep of 100 combinations, 10 M ticks"
python3 tools/replay/bench/paired.py --runs "$(((pairs + 1) / 2))" -- "$tool" "${sweep[@]}" \
  --vs "$old" "${sweep[@]}"
