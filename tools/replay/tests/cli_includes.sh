#!/bin/sh
# The command line is a front of the library like any other: it includes
# the library's public headers (<tarnvex/replay/...>) and its own
# ("cli/..."), never a stage's private header. Prints every include that
# breaks the rule and fails if there is one.
#
# The option groups (cli/options/) still include util/text.h,
# analysis/sweep_grid.h and output/output_file.h, whose public forms are
# tarnvex/replay/quoting.h, grid.h and output_set.h; they are left out
# until they move over.
cd "$(dirname "$0")/../cli" || exit 2
found=$(grep -rn --include='*.cpp' --include='*.h' '^#include "' . | grep -v '#include "cli/' |
  grep -v '^\./options/')
if [ -n "$found" ]; then
  echo "private headers included by the command line:"
  echo "$found"
  exit 1
fi
