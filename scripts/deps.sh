#!/usr/bin/env bash
# Debian packages the build and the tests need. Sourced by the other scripts.
#   tarnvex_require GROUP...   install the groups' packages when missing (as
#                              root), or say which ones to install and fail
#   tarnvex_have GROUP         whether every package of a group is installed
#
# Besides the compilers and libraries, every program the scripts and tests
# call that a minimal Debian lacks is listed: git (the format stage, the
# bit check), binutils (nm and readelf of the ELF check), bc (the replay
# tool's benchmark scripts).

# The major version of the clang that the sanitizer builds use: the one
# installed, else the one Debian's clang package would install. The
# sanitizer runtimes come in a package per clang version.
tarnvex_clang_major() {
  local version
  version=$(clang --version 2>/dev/null | sed -n 's/.*clang version \([0-9][0-9]*\).*/\1/p' | head -n 1)
  if [ -z "$version" ]; then
    version=$(apt-cache depends clang 2>/dev/null | sed -n 's/.*Depends: clang-\([0-9][0-9]*\)$/\1/p' | head -n 1)
  fi
  echo "${version:-14}"
}

# The report group also installs the npm packages of the HTML report (the
# charting library the tool builds in, and the browser test's driver) from
# tools/replay/report/package-lock.json, for any user.
declare -A TARNVEX_PACKAGES=(
  [build]="cmake g++ binutils clang clang-tidy clang-format libgtest-dev libbenchmark-dev pkg-config python3 git"
  [tools]="libcli11-dev libfast-float-dev libtomlplusplus-dev libhowardhinnant-date-dev bc tzdata zlib1g-dev libzstd-dev nlohmann-json3-dev"
  [sanitizers]="clang libclang-rt-$(tarnvex_clang_major)-dev"
  [windows]="g++-mingw-w64-i686 g++-mingw-w64-x86-64 binutils-mingw-w64-i686 binutils-mingw-w64-x86-64 wine wine32 wine64 zip"
  [bench]="valgrind libbenchmark-dev git"
  [report]="nodejs npm"
  [browser]="chromium"
  [distributed]="python3-distributed"
  [python]="python3 python3-dev python3-venv python3-pip python3-setuptools python3-wheel pybind11-dev python3-pybind11 python3-numpy python3-pandas python3-tqdm python3-matplotlib python3-ipykernel"
  [python-tests]="python3-pytest python3-nbclient python3-nbformat python3-ipykernel python3-matplotlib"
)

tarnvex_missing() {
  local group package missing=()
  for group in "$@"; do
    for package in ${TARNVEX_PACKAGES[$group]}; do
      # Node.js from elsewhere than Debian (NodeSource's package) brings its
      # own npm, which Debian's npm package would conflict with.
      [ "$package" = npm ] && command -v npm >/dev/null && continue
      dpkg-query -W -f='${Status}' "$package" 2>/dev/null | grep -q "install ok installed" ||
        missing+=("$package")
    done
  done
  echo "${missing[*]}"
}

tarnvex_have() { [ -z "$(tarnvex_missing "$@")" ]; }

# npm ci in tools/replay/report, when its lockfile is newer than what is
# installed (or nothing is).
tarnvex_npm_ci() {
  local dir
  dir="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)/tools/replay/report"
  if [ ! -f "$dir/node_modules/.package-lock.json" ] ||
    [ "$dir/package-lock.json" -nt "$dir/node_modules/.package-lock.json" ]; then
    echo "Installing the npm packages of $dir" >&2
    (cd "$dir" && npm ci --no-audit --no-fund --loglevel=error >&2)
  fi
}

tarnvex_require() {
  local missing
  missing=$(tarnvex_missing "$@")
  if [ -z "$missing" ]; then
    if [[ " $* " == *" report "* ]]; then
      tarnvex_npm_ci
    fi
    return 0
  fi
  if [ "$(id -u)" = 0 ] && command -v apt-get >/dev/null; then
    echo "Installing: $missing" >&2
    if [[ " $* " == *" windows "* ]] && ! dpkg --print-foreign-architectures | grep -qx i386; then
      dpkg --add-architecture i386
    fi
    apt-get update -qq && DEBIAN_FRONTEND=noninteractive apt-get install -y -qq --no-install-recommends $missing >&2
    if [[ " $* " == *" report "* ]]; then
      tarnvex_npm_ci
    fi
  else
    echo "Missing Debian packages: $missing" >&2
    echo "Install them with: sudo apt-get install $missing" >&2
    return 1
  fi
}
