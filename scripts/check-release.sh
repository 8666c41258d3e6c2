#!/usr/bin/env bash
# Checks that the Linux release archive runs where it is unpacked, on a
# machine that has only what every glibc Linux has:
#   - unpacked into an empty folder, bin/tarnvex-replay, its libraries and
#     the wheel's compiled module load nothing but libc, libm, libstdc++,
#     libgcc_s, libz, libzstd and what the archive itself carries (ldd);
#   - the tool replays the shipped sample from there, run from another
#     folder, and prints what the build tree's tool prints;
#   - the wheel installs into a fresh virtual environment of Debian's
#     python3 (system site packages for numpy and pandas, no index) and is
#     imported, and replays the sample, from yet another folder.
#
#   scripts/check-release.sh [ARCHIVE]
#
# Without ARCHIVE, one is made from build/release as scripts/release.sh
# makes it (the wheel included), into a temporary folder. Nothing is left
# behind but the wheel in build/release/python-wheel and pip's build folders
# under python/ (git-ignored; the next build reuses them), as release.sh
# leaves them. CMAKE_BUILD_PARALLEL_LEVEL bounds the wheel's build jobs.
set -euo pipefail
cd "$(dirname "$0")/.."
root=$PWD
source scripts/deps.sh
tarnvex_require build tools python

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
unset LD_LIBRARY_PATH LD_PRELOAD

if [ $# -ge 1 ]; then
  archive=$(realpath "$1")
else
  [ -x build/release/tools/replay/tarnvex-replay ] ||
    { echo "check-release.sh: build the release preset first" >&2; exit 1; }
  rm -rf build/release/python-wheel
  /usr/bin/python3 -m pip wheel --no-build-isolation --no-index --no-deps --quiet \
    -w build/release/python-wheel ./python
  (cd build/release && cpack -B "$work/pack" >/dev/null)
  archive=$(ls "$work"/pack/Tarnvex-*-Linux-*.tar.gz)
fi

mkdir "$work/unpacked" "$work/elsewhere"
tar -xzf "$archive" -C "$work/unpacked"
top=$(ls -d "$work"/unpacked/Tarnvex-*)
tool=$top/bin/tarnvex-replay
wheel=$(ls "$top"/python/tarnvex-*.whl)

# What every glibc Linux of the age has; anything else must come from the
# archive (or, for the module, from the installed package's own folder).
allowed='^(linux-vdso\.so\.1|/lib64/ld-linux-x86-64\.so\.2|ld-linux-x86-64\.so\.2|libc\.so\.6|libm\.so\.6|libstdc\+\+\.so\.6|libgcc_s\.so\.1|libz\.so\.1|libzstd\.so\.1)$'
failures=0
check_loads() { # FILE FOLDER: every library FILE loads is allowed or inside FOLDER
  local file=$1 inside=$2 name path
  while read -r name _ path _; do
    # A library that needs none is "statically linked" to ldd.
    if [ -z "$name" ] || [ "$name" = statically ]; then
      continue
    fi
    if [[ $name =~ $allowed ]]; then
      continue
    fi
    if [ "$path" = "not" ]; then
      echo "FAIL: ${file#"$work"/} needs $name, which is not found" >&2
      failures=$((failures + 1))
    elif [[ $path != "$inside"/* ]]; then
      echo "FAIL: ${file#"$work"/} loads $name from $path, outside the archive" >&2
      failures=$((failures + 1))
    fi
  done < <(ldd "$file" 2>/dev/null | sed 's/^[[:space:]]*//')
}
check_loads "$tool" "$top"
for library in "$top"/lib/*.so*; do
  [ -L "$library" ] || check_loads "$library" "$top"
done
mkdir "$work/wheel"
/usr/bin/python3 -m zipfile -e "$wheel" "$work/wheel"
for module in "$work"/wheel/tarnvex/*.so*; do
  check_loads "$module" "$work/wheel/tarnvex"
done

# The sample, replayed by the unpacked tool from another folder, prints what
# the build tree's tool prints.
sample=$root/tools/replay/sample
replay_sample() { # TOOL
  "$1" "$sample/ticks.csv" --settings "$sample/stealth.toml" --orders "$sample/orders.csv"
}
(cd "$work/elsewhere" && replay_sample "$tool") >"$work/unpacked.out"
if [ -x build/release/tools/replay/tarnvex-replay ]; then
  replay_sample "$root/build/release/tools/replay/tarnvex-replay" >"$work/built.out"
  if ! cmp -s "$work/built.out" "$work/unpacked.out"; then
    echo "FAIL: the unpacked tool's replay of the sample differs from the build's" >&2
    diff "$work/built.out" "$work/unpacked.out" | head -n 20 >&2
    failures=$((failures + 1))
  fi
fi
[ -s "$work/unpacked.out" ] || { echo "FAIL: the unpacked tool printed nothing" >&2; failures=$((failures + 1)); }

# The wheel in a fresh environment, imported from a folder that holds no
# package of that name.
/usr/bin/python3 -m venv --system-site-packages "$work/venv"
"$work/venv/bin/python" -m pip install --no-index --quiet "$wheel"
installed=$(cd "$work/elsewhere" && "$work/venv/bin/python" - "$sample" <<'EOF'
import sys
from pathlib import Path

import tarnvex

sample = Path(sys.argv[1])
result = tarnvex.replay(str(sample / "ticks.csv"), str(sample / "stealth.toml"),
                        str(sample / "orders.csv"))
assert len(result.orders) > 0, "the sample replayed no order"
print(Path(tarnvex.__file__).parent)
EOF
) || { echo "FAIL: the installed wheel does not import or replay" >&2; failures=$((failures + 1)); }
for module in "$installed"/*.so*; do
  [ -e "$module" ] && check_loads "$module" "$installed"
done

if [ "$failures" -ne 0 ]; then
  echo "check-release.sh: $failures failure(s) in $(basename "$archive")" >&2
  exit 1
fi
echo "check-release.sh: $(basename "$archive") runs where it is unpacked"
