#!/usr/bin/env bash
# Instructions per call of each export on the Mixed inputs, next to the
# floor library's, counted by callgrind. Counts repeat exactly from run to
# run. Each figure is the difference between a run of 2R and one of R
# rounds over the 4096 Mixed cases, divided by R * 4096 calls, so that
# loading, set-up and the loop's entry and exit cancel; what is left is the
# call with its arguments and the loop step around it.
#
#   bench/callgrind.sh [-b BUILD_DIR] [-r ROUNDS] [-l LIBRARY]
#
# BUILD_DIR defaults to build/bench, ROUNDS to 4, LIBRARY (a name or a path
# of the library to measure) to the build's libTarnvex.so.
set -euo pipefail
cd "$(dirname "$0")/.."

build=build/bench
rounds=4
library=
while getopts "b:r:l:" option; do
  case $option in
    b) build=$OPTARG ;;
    r) rounds=$OPTARG ;;
    l) library=$OPTARG ;;
    *) echo "usage: $0 [-b BUILD_DIR] [-r ROUNDS] [-l LIBRARY]" >&2; exit 2 ;;
  esac
done
driver=$build/bench/tarnvex-callcount
floor=$build/bench/libTarnvexFloor.so
library=${library:-$build/src/libTarnvex.so}
for file in "$driver" "$floor" "$library"; do
  [ -e "$file" ] || { echo "callgrind.sh: $file not found; build the bench preset first" >&2; exit 1; }
done
command -v valgrind >/dev/null || { echo "callgrind.sh: valgrind is not installed" >&2; exit 1; }

exports=(OrderPrice CalcProfit IsSafe ManageProfit StealthMode SafeMode)
cases=4096
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

# Collected instructions of one run: the loop function and all it calls.
count() { # library export rounds out
  valgrind --tool=callgrind --callgrind-out-file="$4" --toggle-collect="tarnvex_count_$2" \
    "$driver" "$1" "$2" "$3" >/dev/null 2>"$4.log" || { cat "$4.log" >&2; return 1; }
}

pids=()
for name in "${exports[@]}"; do
  for side in lib floor; do
    target=$library
    [ $side = floor ] && target=$floor
    count "$target" "$name" "$rounds" "$work/$name.$side.1" & pids+=($!)
    count "$target" "$name" $((2 * rounds)) "$work/$name.$side.2" & pids+=($!)
  done
done
for pid in "${pids[@]}"; do wait "$pid"; done

totals() { sed -n 's/^totals: \([0-9]*\).*/\1/p' "$1"; }
printf '%-14s %12s %12s %8s\n' export Tarnvex floor ratio
for name in "${exports[@]}"; do
  calls=$((rounds * cases))
  lib=$(( $(totals "$work/$name.lib.2") - $(totals "$work/$name.lib.1") ))
  flo=$(( $(totals "$work/$name.floor.2") - $(totals "$work/$name.floor.1") ))
  awk -v n="$name" -v l="$lib" -v f="$flo" -v c="$calls" \
    'BEGIN { printf "%-14s %12.2f %12.2f %8.2f\n", n, l / c, f / c, l / f }'
done
