#!/usr/bin/env bash
# Instructions per call of each export on the Mixed inputs, next to the
# floor library's, counted by callgrind. Counts repeat exactly from run to
# run. Each figure is the difference between a run of 2R and one of R
# rounds over the 4096 Mixed cases, divided by R * 4096 calls, so that
# loading, set-up and the loop's entry and exit cancel; what is left is the
# call with its arguments and the loop step around it.
#
#   bench/callgrind.sh [-b BUILD_DIR] [-r ROUNDS] [-l LIBRARY] [-o OLD_LIBRARY] [-p]
#
# BUILD_DIR defaults to build/bench, ROUNDS to 4, LIBRARY (a name or a path
# of the library to measure) to the build's libTarnvex.so. With -o, another
# build of the library (an older one, say) is counted too, in a column
# "before" of its own. With -p, every decision path is counted too, on its
# own inputs. The table is Markdown: floor, now, and now over the floor.
set -euo pipefail
cd "$(dirname "$0")/.."

build=build/bench
rounds=4
library=
old=
paths=false
while getopts "b:r:l:o:p" option; do
  case $option in
    b) build=$OPTARG ;;
    r) rounds=$OPTARG ;;
    l) library=$OPTARG ;;
    o) old=$OPTARG ;;
    p) paths=true ;;
    *) echo "usage: $0 [-b BUILD_DIR] [-r ROUNDS] [-l LIBRARY] [-o OLD_LIBRARY] [-p]" >&2; exit 2 ;;
  esac
done
driver=$build/bench/tarnvex-callcount
floor=$build/bench/libTarnvexFloor.so
library=${library:-$build/src/libTarnvex.so}
for file in "$driver" "$floor" "$library" ${old:+"$old"}; do
  [ -e "$file" ] || { echo "callgrind.sh: $file not found; build the bench preset first" >&2; exit 1; }
done
command -v valgrind >/dev/null || { echo "callgrind.sh: valgrind is not installed" >&2; exit 1; }

exports=(OrderPrice CalcProfit IsSafe ManageProfit StealthMode SafeMode)
declare -A pathsOf=(
  [OrderPrice]="Buy Sell"
  [CalcProfit]="Buy Sell"
  [IsSafe]="NoStop BuyLocked BuyOpen SellLocked SellOpen OtherType"
  [ManageProfit]="StepEntryFails StepStopRefused StepFirstTarget StepExtendTarget StepTrailingOff StepTrailTooEarly StepTrailRefused StepTrailModify FibEntryFails FibBeyondLadder FibRungRefused FibModify"
  [StealthMode]="Off NotLosing Close InPlace Modify"
  [SafeMode]="Off Locked LossExit TooYoung Losing NoFibonacci RungClose AboveRungs"
)
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

# Collected instructions of one run: the loop function and all it calls.
# The driver says how many calls it made.
count() { # library export rounds path out
  valgrind --tool=callgrind --callgrind-out-file="$5" --toggle-collect="tarnvex_count_$2" \
    "$driver" "$1" "$2" "$3" "$4" >"$5.calls" 2>"$5.log" || { cat "$5.log" >&2; return 1; }
}

rows=()
for name in "${exports[@]}"; do
  rows+=("$name Mixed")
  if $paths; then
    for path in ${pathsOf[$name]}; do rows+=("$name $path"); done
  fi
done

pids=()
for row in "${rows[@]}"; do
  read -r name path <<<"$row"
  for side in lib floor ${old:+old}; do
    case $side in
      lib) target=$library ;;
      floor) target=$floor ;;
      old) target=$old ;;
    esac
    count "$target" "$name" "$rounds" "$path" "$work/$name.$path.$side.1" & pids+=($!)
    count "$target" "$name" $((2 * rounds)) "$path" "$work/$name.$path.$side.2" & pids+=($!)
  done
done
for pid in "${pids[@]}"; do wait "$pid"; done

totals() { sed -n 's/^totals: \([0-9]*\).*/\1/p' "$1"; }
calls() { sed -n 's/^.*: \([0-9]*\) calls$/\1/p' "$1.calls"; }
perCall() { # run prefix
  local ir=$(( $(totals "$1.2") - $(totals "$1.1") ))
  local n=$(( $(calls "$1.2") - $(calls "$1.1") ))
  awk -v i="$ir" -v n="$n" 'BEGIN { printf "%.2f", i / n }'
}
if [ -n "$old" ]; then
  echo '| export | inputs | floor | before | now | ratio |'
  echo '|---|---|---:|---:|---:|---:|'
else
  echo '| export | inputs | floor | now | ratio |'
  echo '|---|---|---:|---:|---:|'
fi
for row in "${rows[@]}"; do
  read -r name path <<<"$row"
  lib=$(perCall "$work/$name.$path.lib")
  flo=$(perCall "$work/$name.$path.floor")
  before=
  [ -n "$old" ] && before="$(perCall "$work/$name.$path.old") |"
  awk -v n="$name" -v p="$path" -v l="$lib" -v f="$flo" -v b="$before" \
    'BEGIN { printf "| %s | %s | %.2f |%s %.2f | %.2f |\n", n, p, f, (b == "" ? "" : " " b), l, l / f }'
done
