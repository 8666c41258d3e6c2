#!/bin/sh
# Runs a Windows program under Wine for CTest (CMAKE_CROSSCOMPILING_EMULATOR).
#   wine-run.sh PREFIX PROGRAM.exe [ARG...]
# Keeps its own Wine prefix at PREFIX (a directory in the build tree, so the
# user's ~/.wine is never touched and root in CI owns it), creates it on the
# first run without any dialog, and needs no display. Parallel tests share
# the prefix; a lock makes only the first one create it.
set -eu
prefix=$1
shift
export WINEPREFIX="$prefix"
export WINEDEBUG="${WINEDEBUG:--all}"
# Wine wants a home directory; a bare CI container may not set one.
export HOME="${HOME:-$prefix}"
# No Mono or Gecko installer prompts, no desktop integration.
export WINEDLLOVERRIDES="${WINEDLLOVERRIDES:-mscoree,mshtml,winemenubuilder.exe=}"
unset DISPLAY WAYLAND_DISPLAY
if [ ! -f "$prefix/.tarnvex-ready" ]; then
  mkdir -p "$(dirname "$prefix")"
  (
    flock 9
    if [ ! -f "$prefix/.tarnvex-ready" ]; then
      wineboot -i >/dev/null 2>&1 || true
      wineserver -w
      [ -f "$prefix/system.reg" ] || { echo "wine-run.sh: cannot create Wine prefix $prefix" >&2; exit 1; }
      touch "$prefix/.tarnvex-ready"
    fi
  ) 9>"$prefix.lock"
fi
exec wine "$@"
