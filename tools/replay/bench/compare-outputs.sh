#!/usr/bin/env bash
# Runs two builds of tarnvex-replay over the same matrix of replays (the
# sample ticks and bars with every settings file, every path, sweeps, a few
# --jobs counts, and the big benchmark file when BIG=1) and compares every
# output byte for byte: standard output, events CSV, JSON, chart, sweep CSV.
#
#   tools/replay/bench/compare-outputs.sh OLD_TOOL NEW_TOOL [OUT_DIR]
#
# Prints one line per replay and exits non-zero if any output differs.
set -euo pipefail
old=$(realpath "$1")
new=$(realpath "$2")
cd "$(dirname "$0")/../../.."
out=${3:-build/compare-outputs}
rm -rf "$out"
mkdir -p "$out/old" "$out/new"
sample=$PWD/tools/replay/sample
cases=()
for settings in step fibonacci stealth safe; do
  s="-s $sample/$settings.toml -o $sample/orders.csv"
  cases+=("ticks-$settings|$sample/ticks.csv $s")
  for path in ohlc olhc pessimistic optimistic close all; do
    cases+=("bars-$settings-$path|$sample/bars-1m.csv $s --path $path")
  done
done
cases+=("ticks-open-sell|$sample/ticks.csv -s $sample/safe.toml --open sell")
cases+=("bars-spread|$sample/bars-1m.csv -s $sample/stealth.toml -o $sample/orders.csv --spread 3")
for jobs in 1 3 16; do
  cases+=("ticks-jobs$jobs|$sample/ticks.csv -s $sample/stealth.toml -o $sample/orders.csv --jobs $jobs")
  cases+=("bars-all-jobs$jobs|$sample/bars-1m.csv -s $sample/step.toml -o $sample/orders.csv --path all --jobs $jobs")
done
sweeps=("ticks-sweep|$sample/ticks.csv -s $sample/step.toml -o $sample/orders.csv --sweep StepPoints=30:90:10 --sweep UseTrailing=0,1 --top 50"
  "bars-sweep|$sample/bars-1m.csv -s $sample/fibonacci.toml -o $sample/orders.csv --sweep StopGapPoints=5:40:5 --path all"
  "ticks-sweep-big|$sample/ticks.csv -s $sample/stealth.toml -o $sample/orders.csv --sweep StepPoints=10:600:1 --jobs 4")
if [ "${BIG:-0}" = 1 ]; then
  big=build/bench-data/ticks-10000000.csv
  bigOrders=build/bench-data/orders-10000000.csv
  cases+=("big-stealth|$PWD/$big -s $sample/stealth.toml -o $PWD/$bigOrders")
  cases+=("big-fibonacci-jobs1|$PWD/$big -s $sample/fibonacci.toml -o $PWD/$bigOrders --jobs 1")
  sweeps+=("big-sweep|$PWD/$big -s $sample/stealth.toml -o $PWD/$bigOrders --sweep StepPoints=30:49:1")
fi

run() {  # tool side name arguments...
  local tool=$1 side=$2 name=$3
  shift 3
  local dir=$out/$side/$name
  mkdir -p "$dir"
  (cd "$dir" && "$tool" "$@" --no-progress >stdout.txt 2>stderr.txt; echo $? >status.txt) || true
}

failed=0
for entry in "${cases[@]}"; do
  name=${entry%%|*}
  read -r -a args <<<"${entry#*|}"
  extra=(--events events.csv --json result.json)
  [[ $name == *-all* ]] || extra+=(--chart chart.svg)
  run "$old" old "$name" "${args[@]}" "${extra[@]}"
  run "$new" new "$name" "${args[@]}" "${extra[@]}"
done
for entry in "${sweeps[@]}"; do
  name=${entry%%|*}
  read -r -a args <<<"${entry#*|}"
  run "$old" old "$name" "${args[@]}" --csv sweep.csv --json sweep.json
  run "$new" new "$name" "${args[@]}" --csv sweep.csv --json sweep.json
done
for dir in "$out"/old/*/; do
  name=$(basename "$dir")
  if diff -r "$dir" "$out/new/$name" >"$out/$name.diff"; then
    printf 'same  %-32s %s\n' "$name" "$(cd "$dir" && ls | tr '\n' ' ')"
    rm "$out/$name.diff"
  else
    printf 'DIFF  %-32s see %s\n' "$name" "$out/$name.diff"
    failed=1
  fi
done
exit $failed
