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

# The HTML report: its charting library comes from npm (the tool builds it
# in, so before the build), and its browser test needs Debian's Chromium.
if [ "${CI:-}" = true ] || tarnvex_have report; then
  tarnvex_require report
else
  skipped+=("tarnvex-replay --report and its tests: $(tarnvex_missing report)")
fi
if [ "${CI:-}" = true ] || tarnvex_have browser; then
  tarnvex_require browser
else
  skipped+=("the HTML report in the browser: $(tarnvex_missing browser)")
fi
# The Dask driver of the replay tool's sweeps in parts is tested when its
# package is there (CI installs it).
if [ "${CI:-}" = true ]; then
  tarnvex_require distributed
elif ! tarnvex_have distributed; then
  skipped+=("the Dask driver of tarnvex-replay's sweeps in parts: $(tarnvex_missing distributed)")
fi

stage "release build and tests"
cmake --preset release >/dev/null
cmake --build --preset release -j "$jobs"
# The tools group is required above, so the replay tool must have been built.
[ -x build/release/tools/replay/tarnvex-replay ] || { echo "tarnvex-replay was not built" >&2; exit 1; }
ctest --preset release -j "$jobs"

stage "format and lint"
sources=$(git ls-files '*.h' '*.c' '*.cpp')
clang-format --dry-run --Werror $sources
# Every relative link of the Markdown pages leads to a file and a heading.
python3 scripts/check-doc-links.py
# No committed file, picture included, carries a path of the machine that
# made it (a report's header, say, names its price file as given).
if git ls-files -z | xargs -0 grep -l -a -F -e "$PWD/" -- 2>/dev/null; then
  echo "the files above hold the path $PWD/ of this machine" >&2
  exit 1
fi
# Every C++ file of the release build, as it was compiled.
python3 -c 'import json, sys; print("\n".join(sorted({e["file"] for e in json.load(open(sys.argv[1])) if e["file"].endswith(".cpp")})))' \
  build/release/compile_commands.json |
  xargs -P "$jobs" -n 1 clang-tidy --quiet -p build/release --extra-arg=-Wno-unknown-warning-option 2>/dev/null

# The Python package as a user installs it: into a fresh virtual
# environment of Debian's python3, with the one command of README; then its
# tests (against the release build's tool and golden answers) and the
# example notebook, run from outside the source tree.
if [ "${CI:-}" = true ] || tarnvex_have python python-tests; then
  tarnvex_require python python-tests
  stage "Python package: installed, its tests and the example notebook"
  rm -rf build/python-venv
  scripts/install-python.sh build/python-venv
  (cd build && TARNVEX_EXPECT_INSTALLED=1 python-venv/bin/python -m pytest -q \
    -p no:cacheprovider ../python/tests)
  # The Linux release archive as a user unpacks it: its tool and the wheel's
  # module load only what every glibc Linux has and what the archive carries.
  stage "release archive: runs where it is unpacked"
  scripts/check-release.sh
else
  skipped+=("the Python package: $(tarnvex_missing python python-tests)")
fi

# Sanitizer suites and a bounded fuzz run: every finding is fatal.
if [ "${CI:-}" = true ] || tarnvex_have sanitizers; then
  tarnvex_require sanitizers
  for preset in asan tsan; do
    stage "$preset build and tests"
    cmake --preset "$preset" >/dev/null
    cmake --build --preset "$preset" -j "$jobs"
    ctest --preset "$preset" -j "$jobs"
  done
  stage "fuzz: libFuzzer over the asan-instrumented library"
  scripts/fuzz.sh
else
  skipped+=("asan, tsan and fuzz: $(tarnvex_missing sanitizers)")
fi

# The benchmarks build and run once, briefly, so that they cannot rot; the
# instruction counts run on a small number of calls. No timing is asserted.
if [ "${CI:-}" = true ] || tarnvex_have bench; then
  tarnvex_require bench
  stage "benchmarks: one short run, and the callgrind counts"
  cmake --preset bench >/dev/null
  cmake --build --preset bench -j "$jobs"
  build/bench/bench/tarnvex-bench --benchmark_min_time=0.001 >/dev/null
  build/release/tools/replay/tarnvex-replay-engine-bench --benchmark_min_time=0.001 >/dev/null
  bench/callgrind.sh -r 1
else
  skipped+=("benchmarks: $(tarnvex_missing bench)")
fi

# Tarnvex.dll for 32-bit and 64-bit Windows: cross-built with MinGW-w64, its
# tests run under Wine (a private prefix in each build tree, no display),
# then the answers of the Linux, 32-bit and 64-bit builds compared bit for bit.
if [ "${CI:-}" = true ] || tarnvex_have windows; then
  tarnvex_require windows
  for preset in mingw-x86 mingw-x64; do
    stage "$preset: Tarnvex.dll build and tests under Wine"
    cmake --preset "$preset" >/dev/null
    cmake --build --preset "$preset" -j "$jobs"
    ctest --preset "$preset" -j "$jobs"
  done
  stage "cross-build equality: Linux, 32-bit and 64-bit Windows"
  scripts/cross-equality.sh build/release build/mingw-x86 build/mingw-x64
else
  skipped+=("Windows DLLs under Wine and the cross-build equality test; install with:
    sudo dpkg --add-architecture i386 && sudo apt-get update &&
    sudo apt-get install $(tarnvex_missing windows)")
fi

# The replay tool's CSV readers under libFuzzer.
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
