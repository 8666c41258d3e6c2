#!/usr/bin/env bash
# What a host's loader sees of the library: exactly the six exports, each
# the default version of its name under the node TARNVEX_1.0, and no
# load-time dependency beyond the C library and libm.
set -euo pipefail
library=$1
status=0

exports=$(nm -D --defined-only "$library" | awk '$2 ~ /^[TtWwDdBbRr]$/ {print $3}' | sort)
expected=$(printf '%s@@TARNVEX_1.0\n' CalcProfit IsSafe ManageProfit OrderPrice SafeMode StealthMode)
if [ "$exports" != "$expected" ]; then
  echo "exported symbols differ from the six exports:"
  diff <(echo "$expected") <(echo "$exports") || true
  status=1
fi

needed=$(readelf -d "$library" | sed -n 's/.*(NEEDED).*\[\(.*\)\]/\1/p')
for lib in $needed; do
  case "$lib" in
    libc.so.* | libm.so.*) ;;
    *) echo "unexpected load-time dependency: $lib"; status=1 ;;
  esac
done

soname=$(readelf -d "$library" | sed -n 's/.*(SONAME).*\[\(.*\)\]/\1/p')
if [ "$soname" != "libTarnvex.so.1" ]; then
  echo "unexpected SONAME: '$soname'"
  status=1
fi

[ $status = 0 ] && echo "exports: $(echo $exports); needed: ${needed:-none}; soname: $soname"
exit $status
