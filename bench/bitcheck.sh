#!/usr/bin/env bash
# Builds the library as it stands at a git revision and compares it bit for
# bit with the library of the current build on a large seeded set of inputs.
#
#   bench/bitcheck.sh [-b BUILD_DIR] [-n CASES] [REVISION]
#
# REVISION defaults to HEAD, BUILD_DIR to build/bench (built first).
set -euo pipefail
cd "$(dirname "$0")/.."

build=build/bench
cases=2000000
while getopts "b:n:" option; do
  case $option in
    b) build=$OPTARG ;;
    n) cases=$OPTARG ;;
    *) echo "usage: $0 [-b BUILD_DIR] [-n CASES] [REVISION]" >&2; exit 2 ;;
  esac
done
shift $((OPTIND - 1))
revision=${1:-HEAD}
commit=$(git rev-parse --short "$revision^{commit}")

# The old library from a clean export of the revision, so the worktree is
# left alone.
base=build/bitcheck-$commit
if [ ! -e "$base/build/src/libTarnvex.so" ]; then
  rm -rf "$base"
  mkdir -p "$base/source"
  git archive "$commit" | tar -x -C "$base/source"
  cmake -S "$base/source" -B "$base/build" -DCMAKE_BUILD_TYPE=Release \
    -DTARNVEX_BUILD_TESTS=OFF -DTARNVEX_BUILD_TOOLS=OFF >/dev/null
  cmake --build "$base/build" --target Tarnvex -j 6 >/dev/null
fi
cmake --build "$build" --target Tarnvex tarnvex-bitcheck -j 6 >/dev/null
echo "comparing the library at $commit with $build/src/libTarnvex.so"
"$build/bench/tarnvex-bitcheck" "$base/build/src/libTarnvex.so" "$build/src/libTarnvex.so" "$cases"
