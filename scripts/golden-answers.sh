#!/usr/bin/env bash
# Rewrites the golden answers, tests/equality/golden.txt, from the answers
# of the release build. Only for a change that is meant to change answers:
# every build must reproduce the golden answers, and this script is the one
# way to make them say something else. It first checks that the Linux build
# and, where they are built, both Windows builds agree with each other.
#
#   scripts/golden-answers.sh [BUILD_DIR...]   (default: build/release, and
#                                               build/mingw-x86, build/mingw-x64
#                                               where they exist)
set -euo pipefail
cd "$(dirname "$0")/.."
builds=("$@")
if [ ${#builds[@]} -eq 0 ]; then
  builds=(build/release)
  for extra in build/mingw-x86 build/mingw-x64; do
    [ -d "$extra" ] && builds+=("$extra")
  done
fi
for build in "${builds[@]}"; do
  cmake --build "$build" -j "$(nproc)" --target tarnvex-equality-answers >/dev/null
  ctest --test-dir "$build" -R '^equality-answers$' --output-on-failure >/dev/null
done
if [ ${#builds[@]} -gt 1 ]; then
  scripts/cross-equality.sh "${builds[@]}"
fi

golden=tests/equality/golden.txt
cmake -DANSWERS="${builds[0]}/tests/equality/answers.txt" -DGOLDEN="$golden" -DWRITE=ON \
  -P tests/equality/golden.cmake
cat >&2 <<TEXT

The golden answers in $golden now are those of ${builds[0]}.
This changes what every build of the library must answer. Commit it only
with the change that is meant to change the answers, and say in the commit
which answers change and why:
TEXT
git --no-pager diff --stat -- "$golden" >&2 || true
