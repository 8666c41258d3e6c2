#!/usr/bin/env bash
# Builds the release archives into out/release/:
#   Tarnvex-<version>-Linux-x86_64.tar.gz, Tarnvex-<version>-win32.zip,
#   Tarnvex-<version>-win64.zip, each with a .sha256 beside it.
# The Linux archive also carries tarnvex-replay, the replay library with its
# headers and CMake package, and the Python package as a wheel for Debian
# 12's Python (python/tarnvex-*.whl).
# Each build runs its tests first; an archive is made only from a build
# whose tests passed. Needs the build, tools, report, python and windows
# package groups of scripts/deps.sh.
set -euo pipefail
cd "$(dirname "$0")/.."
source scripts/deps.sh
tarnvex_require build tools report python windows
jobs=$(nproc)
out=out/release
rm -rf "$out"
mkdir -p "$out"
for preset in release mingw-x86 mingw-x64; do
  printf '\n==== %s\n' "$preset"
  cmake --preset "$preset" >/dev/null
  cmake --build --preset "$preset" -j "$jobs"
  ctest --preset "$preset" -j "$jobs"
  if [ "$preset" = release ]; then
    # Built by Debian's own python3, for the Python it ships.
    rm -rf build/release/python-wheel
    /usr/bin/python3 -m pip wheel --no-build-isolation --no-index --no-deps --quiet \
      -w build/release/python-wheel ./python
  fi
  (cd "build/$preset" && cpack -B "$PWD/../../$out" >/dev/null)
done
rm -rf "$out/_CPack_Packages"
# The Linux archive runs where it is unpacked, its wheel where it is installed.
scripts/check-release.sh "$out"/Tarnvex-*-Linux-*.tar.gz
scripts/cross-equality.sh
printf '\n'
ls -l "$out"
