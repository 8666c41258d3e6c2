#!/bin/sh
# The command line is a front of the library like any other: it includes
# the library's public headers (<tarnvex/replay/...>) and its own
# ("cli/..."), never a stage's private header. Prints every include that
# breaks the rule and fails if there is one.
cd "$(dirname "$0")/../cli" || exit 2
found=$(grep -rn --include='*.cpp' --include='*.h' '^#include "' . | grep -v '#include "cli/')
if [ -n "$found" ]; then
  echo "private headers included by the command line:"
  echo "$found"
  exit 1
fi
