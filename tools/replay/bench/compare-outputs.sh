#!/usr/bin/env bash
# Runs two builds of tarnvex-replay over the same matrix of runs and
# compares everything each run leaves byte for byte: its exit status,
# standard output, standard error and every file it writes.
#
# The matrix: the sample ticks and bars with every settings file and every
# path, a few --jobs counts, money, the broker's limits, breakdowns and the
# equity curve, compressed and piped input, sweeps with every ranking and a
# random search, walk-forwards, sweeps in parts and their merge, the HTML
# reports, inspect of the samples and of small files of other layouts, and
# option combinations that must be refused. BIG=1 adds the big benchmark
# file.
#
#   tools/replay/bench/compare-outputs.sh OLD_TOOL NEW_TOOL [OUT_DIR]
#
# Prints one line per run and exits non-zero if any output differs.
set -euo pipefail
old=$(realpath "$1")
new=$(realpath "$2")
cd "$(dirname "$0")/../../.."
out=$(realpath -m "${3:-build/compare-outputs}")
rm -rf "$out"
mkdir -p "$out/old" "$out/new" "$out/fixtures"
sample=$PWD/tools/replay/sample
fx=$out/fixtures
s_step="-s $sample/step.toml -o $sample/orders.csv"

# Small files of other layouts, written once and read by both tools.
printf 'time,bid,ask\n2024-03-07T00:00:00Z,1.1,1.2\n2024-03-07T00:00:01Z,1.3,1.2\n2024-03-07T00:00:02Z,1.1,1.2\n' >"$fx/bad-row.csv"
printf '1709769600,1.08493,1.08509\n1709769601,1.08495,1.08510\n1709769602,1.08497,1.08512\n' >"$fx/headerless.csv"
printf 'Date;Time;Bid;Ask\n2024.03.07;00:00:00;1.08493;1.08509\n2024.03.07;00:00:01;1.08495;1.08510\n' >"$fx/semicolon.csv"
printf 'time,bid,ask\n2024-03-07 09:30:00,1.08493,1.08509\n2024-03-07 09:30:01,1.08495,1.08510\n' >"$fx/local.csv"
printf 'time,bid,ask\n2024-03-07T00:00:02Z,1.08497,1.08512\n2024-03-07T00:00:01Z,1.08495,1.08510\n2024-03-07T00:00:00Z,1.08493,1.08509\n' >"$fx/newest-first.csv"
printf 'time,price\n2024-03-07T00:00:00Z,100.5\n2024-03-07T00:00:01Z,100.6\n' >"$fx/trades.csv"
printf 'this is not a price file\n' >"$fx/not-prices.csv"
gzip -c "$sample/ticks.csv" >"$fx/ticks.csv.gz"
zstd -q -c "$sample/bars-1m.csv" >"$fx/bars-1m.csv.zst"
printf '{"other": "json"}\n' >"$fx/not-a-part.json"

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
# Money, the broker, the periods, and input as it is downloaded.
cases+=("ticks-money|$sample/ticks.csv $s_step --point-value 10 --currency EUR --breakdown day")
cases+=("ticks-broker|$sample/ticks.csv $s_step --min-stop-distance 50 --slippage 2 --commission 1.5 --breakdown week")
cases+=("bars-money-all|$sample/bars-1m.csv -s $sample/stealth.toml -o $sample/orders.csv --path all --point-value 2.5 --breakdown month")
cases+=("ticks-summary-only|$sample/ticks.csv $s_step --summary-only --StepPoints 45")
cases+=("ticks-gz|$fx/ticks.csv.gz $s_step")
cases+=("bars-zst|$fx/bars-1m.csv.zst -s $sample/fibonacci.toml -o $sample/orders.csv --path olhc")
cases+=("skip-bad-rows|$fx/bad-row.csv -s $sample/step.toml --open buy --skip-bad-rows")
cases+=("trades|$fx/trades.csv -s $sample/step.toml --open buy --spread 2")
cases+=("headerless|$fx/headerless.csv -s $sample/step.toml --open sell --columns time,bid,ask --time-unit s")
cases+=("local-times|$fx/local.csv -s $sample/step.toml --open buy --timezone America/New_York")

# Each with the outputs of one replay: events, JSON, the equity curve and
# (for one path) the chart.
run_case() {  # side tool name arguments...
  local side=$1 tool=$2 name=$3
  shift 3
  local dir=$out/$side/$name
  mkdir -p "$dir"
  (cd "$dir" && "$tool" "$@" --no-progress >stdout.txt 2>stderr.txt; echo $? >status.txt) || true
}
# The same reading standard input from a file.
run_piped() {  # side tool name input arguments...
  local side=$1 tool=$2 name=$3 input=$4
  shift 4
  local dir=$out/$side/$name
  mkdir -p "$dir"
  (cd "$dir" && "$tool" "$@" --no-progress <"$input" >stdout.txt 2>stderr.txt; echo $? >status.txt) || true
}
# A command without the --no-progress a subcommand or --help may refuse.
run_bare() {  # side tool name arguments...
  local side=$1 tool=$2 name=$3
  shift 3
  local dir=$out/$side/$name
  mkdir -p "$dir"
  (cd "$dir" && "$tool" "$@" >stdout.txt 2>stderr.txt; echo $? >status.txt) || true
}

both() {  # runner name arguments...
  local runner=$1
  shift
  "$runner" old "$old" "$@"
  "$runner" new "$new" "$@"
}

for entry in "${cases[@]}"; do
  name=${entry%%|*}
  read -r -a args <<<"${entry#*|}"
  extra=(--events events.csv --json result.json --equity equity.csv)
  [[ $name == *-all* ]] || extra+=(--chart chart.svg)
  both run_case "$name" "${args[@]}" "${extra[@]}"
done
both run_piped ticks-stdin "$sample/ticks.csv" - $s_step --json result.json
both run_piped bars-stdin-zst "$fx/bars-1m.csv.zst" - -s "$sample/stealth.toml" -o "$sample/orders.csv" --path all --summary-only

# Sweeps: the grid, every ranking, neighbours, random draws.
sweeps=("ticks-sweep|$sample/ticks.csv $s_step --sweep StepPoints=30:90:10 --sweep UseTrailing=0,1 --top 50"
  "bars-sweep|$sample/bars-1m.csv -s $sample/fibonacci.toml -o $sample/orders.csv --sweep StopGapPoints=5:40:5 --path all"
  "ticks-sweep-big|$sample/ticks.csv -s $sample/stealth.toml -o $sample/orders.csv --sweep StepPoints=10:600:1 --jobs 4"
  "sweep-drawdown|$sample/ticks.csv $s_step --sweep StepPoints=30:90:10 --sweep StopGapPoints=20,40 --rank-by drawdown --neighbours"
  "sweep-pf-min|$sample/ticks.csv -s $sample/stealth.toml -o $sample/orders.csv --sweep StopLossPoints=100:300:50 --rank-by profit-factor --min-orders 3 --point-value 10 --currency USD"
  "sweep-recovery|$sample/bars-1m.csv $s_step --sweep StepPoints=30:90:20 --rank-by recovery --path pessimistic"
  "sweep-win-rate|$sample/ticks.csv $s_step --sweep TakeProfitPoints=200:600:100 --rank-by win-rate --top 3"
  "sweep-expectancy|$sample/ticks.csv $s_step --sweep StepPoints=30:60:10 --rank-by expectancy --neighbours"
  "sweep-random|$sample/ticks.csv $s_step --sweep StepPoints=10:600:1 --sweep StopGapPoints=5:50:5 --search random --budget 25 --seed 7")
if [ "${BIG:-0}" = 1 ]; then
  big=build/bench-data/ticks-10000000.csv
  bigOrders=build/bench-data/orders-10000000.csv
  both run_case big-stealth "$PWD/$big" -s "$sample/stealth.toml" -o "$PWD/$bigOrders" --events events.csv --json result.json --chart chart.svg
  both run_case big-fibonacci-jobs1 "$PWD/$big" -s "$sample/fibonacci.toml" -o "$PWD/$bigOrders" --jobs 1 --events events.csv --json result.json --chart chart.svg
  sweeps+=("big-sweep|$PWD/$big -s $sample/stealth.toml -o $PWD/$bigOrders --sweep StepPoints=30:49:1")
fi
for entry in "${sweeps[@]}"; do
  name=${entry%%|*}
  read -r -a args <<<"${entry#*|}"
  both run_case "$name" "${args[@]}" --csv sweep.csv --json sweep.json
done

# Walk-forwards: rolling and anchored, ranked, on bars.
both run_case wf-ticks "$sample/ticks.csv" $s_step --sweep StepPoints=30:90:10 --walk-forward 3d:1d --csv wf.csv --json wf.json
both run_case wf-anchored "$sample/ticks.csv" -s "$sample/stealth.toml" -o "$sample/orders.csv" --sweep StopLossPoints=100:300:100 --walk-forward 3d:1d --anchored --rank-by profit-factor --min-orders 1 --csv wf.csv --json wf.json
both run_case wf-bars "$sample/bars-1m.csv" $s_step --sweep StepPoints=30:90:30 --walk-forward 3d:1d:1d --path olhc --point-value 10 --json wf.json
both run_case wf-random "$sample/ticks.csv" $s_step --sweep StepPoints=10:600:1 --search random --budget 9 --seed 3 --walk-forward 3d:1d

# The HTML reports: a replay, every path, a sweep with its heatmap, a
# walk-forward.
both run_case report-ticks "$sample/ticks.csv" $s_step --report report.html --point-value 10 --currency EUR
both run_case report-bars-all "$sample/bars-1m.csv" -s "$sample/stealth.toml" -o "$sample/orders.csv" --path all --report report.html --summary-only
both run_case report-sweep "$sample/ticks.csv" $s_step --sweep StepPoints=30:90:10 --sweep StopGapPoints=20,40 --heatmap StopGapPoints,StepPoints --report report.html
both run_case report-wf "$sample/ticks.csv" $s_step --sweep StepPoints=30:90:10 --walk-forward 3d:1d --report report.html
both run_case report-stdout "$sample/ticks.csv" $s_step --report -

# Sweeps in parts, then merged: the parts, and what merge prints and writes.
for side in old new; do
  tool=$old
  [ $side = new ] && tool=$new
  for k in 1 2 3; do
    run_case $side "$tool" "shard-$k" "$sample/ticks.csv" $s_step --sweep StepPoints=30:90:10 --sweep UseTrailing=0,1 --neighbours --shard $k/3 --json part.json
  done
  parts=("$out/$side/shard-1/part.json" "$out/$side/shard-2/part.json" "$out/$side/shard-3/part.json")
  run_bare $side "$tool" merge merge "${parts[@]}" --csv merged.csv --json merged.json --top 4
  run_bare $side "$tool" merge-stdout merge "${parts[@]}"
  run_bare $side "$tool" merge-missing merge "${parts[0]}" "${parts[2]}"
  run_bare $side "$tool" merge-twice merge "${parts[0]}" "${parts[0]}" "${parts[1]}"
  run_bare $side "$tool" merge-not-a-part merge "$fx/not-a-part.json"
done

# inspect: the samples, the settings' PointSize, other layouts, refusals.
both run_bare inspect-ticks inspect "$sample/ticks.csv"
both run_bare inspect-bars inspect "$sample/bars-1m.csv" -s "$sample/step.toml"
both run_bare inspect-point-size inspect "$sample/ticks.csv" --PointSize 0.01
both run_bare inspect-gz inspect "$fx/ticks.csv.gz" --jobs 2
both run_bare inspect-headerless inspect "$fx/headerless.csv" --columns time,bid,ask
both run_bare inspect-headerless-refused inspect "$fx/headerless.csv"
both run_bare inspect-semicolon inspect "$fx/semicolon.csv"
both run_bare inspect-local inspect "$fx/local.csv" --utc-offset -05:00
both run_bare inspect-newest-first inspect "$fx/newest-first.csv"
both run_bare inspect-not-prices inspect "$fx/not-prices.csv"
both run_bare inspect-skip-bad inspect "$fx/bad-row.csv" --skip-bad-rows
both run_bare inspect-trades inspect "$fx/trades.csv"

# Refused: usage (2) and input (1), each with its message.
refused=("no-orders|$sample/ticks.csv -s $sample/step.toml"
  "both-orders|$sample/ticks.csv $s_step --open buy"
  "events-in-sweep|$sample/ticks.csv $s_step --sweep StepPoints=30,40 --events e.csv"
  "equity-in-sweep|$sample/ticks.csv $s_step --sweep StepPoints=30,40 --equity e.csv"
  "chart-all-paths|$sample/bars-1m.csv $s_step --path all --chart c.svg"
  "csv-no-sweep|$sample/ticks.csv $s_step --csv s.csv"
  "path-on-ticks|$sample/ticks.csv $s_step --path ohlc"
  "bad-path|$sample/bars-1m.csv $s_step --path sideways"
  "bars-no-spread|$fx/bars-1m.csv.zst $s_step --spread -1"
  "trades-no-spread|$fx/trades.csv -s $sample/step.toml --open buy"
  "shard-no-json|$sample/ticks.csv $s_step --sweep StepPoints=30,40 --shard 1/2"
  "shard-bad|$sample/ticks.csv $s_step --sweep StepPoints=30,40 --shard 3/2 --json p.json"
  "shard-too-many|$sample/ticks.csv $s_step --sweep StepPoints=30,40 --shard 1/3 --json p.json"
  "shard-no-sweep|$sample/ticks.csv $s_step --shard 1/2 --json p.json"
  "anchored-alone|$sample/ticks.csv $s_step --sweep StepPoints=30,40 --anchored"
  "wf-and-shard|$sample/ticks.csv $s_step --sweep StepPoints=30,40 --walk-forward 2d:1d --shard 1/2 --json p.json"
  "wf-bad|$sample/ticks.csv $s_step --sweep StepPoints=30,40 --walk-forward 2x:1d"
  "wf-weekend|$sample/ticks.csv $s_step --sweep StepPoints=30,40 --walk-forward 2d:1d"
  "wf-too-long|$sample/ticks.csv $s_step --sweep StepPoints=30,40 --walk-forward 30d:30d"
  "wf-all-paths|$sample/bars-1m.csv $s_step --sweep StepPoints=30,40 --walk-forward 2d:1d --path all"
  "heatmap-no-report|$sample/ticks.csv $s_step --sweep StepPoints=30,40 --heatmap StepPoints"
  "heatmap-unswept|$sample/ticks.csv $s_step --sweep StepPoints=30,40 --report r.html --heatmap StopGapPoints"
  "budget-no-random|$sample/ticks.csv $s_step --sweep StepPoints=30,40 --budget 3"
  "random-no-budget|$sample/ticks.csv $s_step --sweep StepPoints=30,40 --search random"
  "rank-unknown|$sample/ticks.csv $s_step --sweep StepPoints=30,40 --rank-by luck"
  "rank-no-sweep|$sample/ticks.csv $s_step --rank-by total"
  "sweep-twice|$sample/ticks.csv $s_step --sweep StepPoints=30,40 --sweep StepPoints=50"
  "sweep-unknown|$sample/ticks.csv $s_step --sweep Luck=1,2"
  "sweep-empty-range|$sample/ticks.csv $s_step --sweep StepPoints=90:30:10"
  "jobs-negative|$sample/ticks.csv $s_step --jobs -1"
  "top-negative|$sample/ticks.csv $s_step --sweep StepPoints=30,40 --top -1"
  "point-value-zero|$sample/ticks.csv $s_step --point-value 0"
  "currency-alone|$sample/ticks.csv $s_step --currency EUR"
  "breakdown-bad|$sample/ticks.csv $s_step --breakdown year"
  "slippage-negative|$sample/ticks.csv $s_step --slippage -1"
  "setting-bad|$sample/ticks.csv $s_step --PointSize 0"
  "setting-unknown-option|$sample/ticks.csv $s_step --Luck 3"
  "events-over-prices|$sample/ticks.csv $s_step --events $sample/ticks.csv"
  "json-over-orders|$sample/ticks.csv $s_step --json $sample/orders.csv"
  "same-outputs|$sample/ticks.csv $s_step --events same.csv --json same.csv"
  "missing-prices|$fx/none.csv $s_step"
  "not-prices|$fx/not-prices.csv $s_step"
  "newest-first|$fx/newest-first.csv -s $sample/step.toml --open buy"
  "bad-row|$fx/bad-row.csv -s $sample/step.toml --open buy"
  "headerless-no-columns|$fx/headerless.csv -s $sample/step.toml --open buy"
  "timezone-unknown|$fx/local.csv -s $sample/step.toml --open buy --timezone Mars/Olympus"
  "time-unit-bad|$fx/headerless.csv -s $sample/step.toml --open buy --columns time,bid,ask --time-unit weeks"
  "wf-stdin|- $s_step --sweep StepPoints=30,40 --walk-forward 2d:1d")
for entry in "${refused[@]}"; do
  name=${entry%%|*}
  read -r -a args <<<"${entry#*|}"
  both run_piped "refused-$name" /dev/null "${args[@]}"
done
both run_bare no-arguments
both run_bare help --help
both run_bare version --version
both run_bare inspect-help inspect --help
both run_bare merge-help merge --help
both run_bare merge-nothing merge

failed=0
for dir in "$out"/old/*/; do
  name=$(basename "$dir")
  # A part names the file it was written to nowhere, but merge's messages
  # name the parts by path: the side's folder is the same apart from its name.
  if diff -r <(cd "$dir" && for f in *; do echo "== $f"; sed "s#$out/old/#SIDE/#g" "$f"; done) \
    <(cd "$out/new/$name" 2>/dev/null && for f in *; do echo "== $f"; sed "s#$out/new/#SIDE/#g" "$f"; done) \
    >"$out/$name.diff"; then
    printf 'same  %-32s %s\n' "$name" "$(cd "$dir" && ls | tr '\n' ' ')"
    rm "$out/$name.diff"
  else
    printf 'DIFF  %-32s see %s\n' "$name" "$out/$name.diff"
    failed=1
  fi
done
exit $failed
