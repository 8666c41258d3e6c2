#!/usr/bin/env bash
# Runs the whole test suite: the release build's tests, then every further
# stage this machine can run. Stages that need packages this machine lacks
# are named at the end; under CI (CI=true) they are installed instead.
set -euo pipefail
cd "$(dirname "$0")/.."
source scripts/deps.sh
jobs=$(nproc)
skipped=()

stage() { printf '\n==== %s\n' "$*"; }

tarnvex_require build tools

stage "release build and tests"
cmake --preset release >/dev/null
cmake --build --preset release -j "$jobs"
# The tools group is required above, so the replay tool must have been built.
[ -x build/release/tools/replay/tarnvex-replay ] || { echo "tarnvex-replay was not built" >&2; exit 1; }
ctest --preset release -j "$jobs"

if [ "${CI:-}" = true ] || tarnvex_have sanitizers; then
  tarnvex_require sanitizers
  fuzz_seconds=${TARNVEX_REPLAY_FUZZ_SECONDS:-30}
  stage "tarnvex-replay CSV readers under libFuzzer (${fuzz_seconds} s)"
  CC=clang CXX=clang++ cmake -S . -B build/replay-fuzz -DCMAKE_BUILD_TYPE=RelWithDebInfo \
    -DTARNVEX_WERROR=ON -DTARNVEX_BUILD_FUZZ=ON -DTARNVEX_BUILD_TESTS=OFF >/dev/null
  cmake --build build/replay-fuzz -j "$jobs" --target tarnvex-replay-csv-fuzz
  mkdir -p build/replay-fuzz/corpus
  if ! build/replay-fuzz/tools/replay/fuzz/tarnvex-replay-csv-fuzz -max_total_time="$fuzz_seconds" \
    -max_len=4096 -artifact_prefix=build/replay-fuzz/ build/replay-fuzz/corpus tools/replay/fuzz/corpus \
    >build/replay-fuzz/fuzz.log 2>&1; then
    tail -n 60 build/replay-fuzz/fuzz.log
    exit 1
  fi
  tail -n 1 build/replay-fuzz/fuzz.log
else
  skipped+=("tarnvex-replay CSV fuzzing (sanitizers: ${TARNVEX_PACKAGES[sanitizers]})")
fi

if [ ${#skipped[@]} -gt 0 ]; then
  printf '\nNot run on this machine (packages missing):\n'
  printf '  %s\n' "${skipped[@]}"
fi
