#!/usr/bin/env bash
# Sweep scaling: 100 combinations (StepPoints 30 to 129) over a file of 10
# million ticks (TICKS to change) on 1, 2, 4 and all cores. Efficiency is
# the one-job time divided by (jobs x the time on that many jobs). The time
# includes parsing the file once.
source "$(dirname "$0")/common.sh"
cores=$(nproc)
run() {
  "$tool" "$file" -s "$sample/stealth.toml" -o "$orders" --sweep StepPoints=30:129:1 \
    --jobs "$1" --no-progress --csv "$data/sweep-$1.csv"
}
parse_seconds=$(best_of_three "$tool" "$file" -s "$sample/stealth.toml" --open buy --sweep StepPoints=30 --no-progress)
echo "file: $file, 100 combinations; parsing alone (1 combination): ${parse_seconds} s"
printf '%-6s %-10s %-9s %s\n' jobs seconds speedup efficiency
one=""
for jobs in 1 2 4 8 "$cores"; do
  start=$(date +%s.%N)
  run "$jobs" >/dev/null
  end=$(date +%s.%N)
  took=$(echo "$end - $start" | bc -l)
  [ -z "$one" ] && one=$took
  printf '%-6s %-10.2f %-9.2f %.0f%%\n' "$jobs" "$took" "$(echo "$one / $took" | bc -l)" \
    "$(echo "100 * $one / ($jobs * $took)" | bc -l)"
done
cmp "$data/sweep-1.csv" "$data/sweep-$cores.csv" && echo "1 and $cores jobs: the same ranking, byte for byte"
