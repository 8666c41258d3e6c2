#!/usr/bin/env bash
# Builds the fuzz preset and runs the libFuzzer target for a bounded time.
#
#   scripts/fuzz.sh [SECONDS] [LIBFUZZER OPTION...]
#
# SECONDS defaults to $TARNVEX_FUZZ_SECONDS, else 60 under CI and 10
# otherwise. The committed seeds (fuzz/corpus) are only read; what the
# fuzzer adds goes to build/fuzz/corpus-work, and an input that breaks the
# contract is written to build/fuzz/artifacts/ (the run then fails).
# A long session, on eight cores:
#   scripts/fuzz.sh 28800 -fork=8
set -euo pipefail
cd "$(dirname "$0")/.."
source scripts/deps.sh
tarnvex_require build sanitizers

if [ "${CI:-}" = true ]; then default_seconds=60; else default_seconds=10; fi
seconds=${TARNVEX_FUZZ_SECONDS:-$default_seconds}
if [ $# -gt 0 ] && [[ "$1" =~ ^[0-9]+$ ]]; then
  seconds=$1
  shift
fi

cmake --preset fuzz >/dev/null
cmake --build --preset fuzz -j "$(nproc)"

work=build/fuzz/corpus-work
artifacts=build/fuzz/artifacts
mkdir -p "$work" "$artifacts"
export UBSAN_OPTIONS="print_stacktrace=1:halt_on_error=1${UBSAN_OPTIONS:+:$UBSAN_OPTIONS}"
for target in build/fuzz/fuzz/tarnvex_fuzz; do
  echo "$(basename "$target"): ${seconds} s"
  "$target" -max_total_time="$seconds" -max_len=197 -print_final_stats=1 \
    -artifact_prefix="$artifacts/" "$@" "$work" fuzz/corpus
done
