#!/usr/bin/env bash
# Compares the answers of several builds over the same generated inputs,
# byte for byte:
#   scripts/cross-equality.sh [BUILD_DIR...]   (default: build/release,
#                                               build/mingw-x86, build/mingw-x64)
# Each build writes tests/equality/answers.txt when its equality-answers test
# runs (ctest -R equality-answers). On a difference, shows the first lines
# that differ and the export whose section they are in.
set -euo pipefail
cd "$(dirname "$0")/.."
builds=("$@")
[ ${#builds[@]} -gt 0 ] || builds=(build/release build/mingw-x86 build/mingw-x64)

reference=""
status=0
for build in "${builds[@]}"; do
  file="$build/tests/equality/answers.txt"
  if [ ! -s "$file" ]; then
    echo "cross-equality: $file is missing; run ctest -R equality-answers in $build first" >&2
    exit 1
  fi
  if [ -z "$reference" ]; then
    reference=$file
    continue
  fi
  if cmp -s "$reference" "$file"; then
    echo "identical: $file and $reference"
  else
    status=1
    echo "DIFFERENT: $file and $reference" >&2
    diff <(awk '/^# /{section=$2} {print section ": " NR ": " $0}' "$reference") \
      <(awk '/^# /{section=$2} {print section ": " NR ": " $0}' "$file") | head -20 >&2 || true
  fi
done
[ $status -eq 0 ] && echo "cross-equality: $(grep -c '^[^#]' "$reference") answers agree across ${#builds[@]} builds"
exit $status
