# Shared by the replay benchmarks: builds the tool and makes the big tick
# file and its orders on first use (under build/bench-data, never committed).
set -euo pipefail
cd "$(dirname "${BASH_SOURCE[0]}")/../../.."
source scripts/deps.sh
tarnvex_require build tools
cmake --preset release >/dev/null
cmake --build --preset release -j "$(nproc)" --target tarnvex-replay >/dev/null
tool=build/release/tools/replay/tarnvex-replay
sample=tools/replay/sample
ticks=${TICKS:-10000000}
data=build/bench-data
file=$data/ticks-$ticks.csv
orders=$data/orders-$ticks.csv
mkdir -p "$data"
if [ ! -f "$file" ]; then
  echo "Generating $file ..." >&2
  python3 "$sample/generate.py" --ticks "$ticks" --interval 0.25 --out "$file.tmp"
  mv "$file.tmp" "$file"
fi
if [ ! -f "$orders" ]; then
  # An order every four hours from the first tick to the last, buys and
  # sells in turn.
  python3 - "$file" "$orders" <<'PY'
import sys, datetime
first = open(sys.argv[1]).readlines(200)[1].split(",")[0]
with open(sys.argv[1], "rb") as f:
    f.seek(-200, 2)
    last = f.read().decode().strip().splitlines()[-1].split(",")[0]
parse = lambda t: datetime.datetime.fromisoformat(t.rstrip("Z")).replace(tzinfo=datetime.timezone.utc)
t, end = parse(first), parse(last)
with open(sys.argv[2], "w") as out:
    out.write("time,type\n")
    i = 0
    while t < end:
        out.write("%s,%s\n" % (t.strftime("%Y-%m-%dT%H:%M:%SZ"), "buy" if i % 2 == 0 else "sell"))
        t += datetime.timedelta(hours=4)
        i += 1
PY
fi

# Seconds the command takes, best of three runs.
best_of_three() {
  local best="" start end took
  for _ in 1 2 3; do
    start=$(date +%s.%N)
    "$@" >/dev/null
    end=$(date +%s.%N)
    took=$(echo "$end - $start" | bc -l)
    if [ -z "$best" ] || [ "$(echo "$took < $best" | bc -l)" = 1 ]; then best=$took; fi
  done
  printf '%.3f' "$best"
}
