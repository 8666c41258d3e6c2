#!/usr/bin/env bash
# Debian packages the build and the tests need. Sourced by the other scripts.
#   tarnvex_require GROUP...   install the groups' packages when missing (as
#                              root), or say which ones to install and fail
#   tarnvex_have GROUP         whether every package of a group is installed
declare -A TARNVEX_PACKAGES=(
  [build]="cmake g++ clang clang-tidy clang-format libgtest-dev libbenchmark-dev pkg-config python3"
  [tools]="libcli11-dev libfast-float-dev libtomlplusplus-dev libhowardhinnant-date-dev nlohmann-json3-dev"
  [sanitizers]="clang libclang-rt-14-dev"
  [windows]="g++-mingw-w64-i686 g++-mingw-w64-x86-64 binutils-mingw-w64-i686 binutils-mingw-w64-x86-64 wine wine32 wine64 zip"
  [bench]="valgrind libbenchmark-dev"
  [distributed]="python3-distributed"
)

tarnvex_missing() {
  local group package missing=()
  for group in "$@"; do
    for package in ${TARNVEX_PACKAGES[$group]}; do
      dpkg-query -W -f='${Status}' "$package" 2>/dev/null | grep -q "install ok installed" ||
        missing+=("$package")
    done
  done
  echo "${missing[*]}"
}

tarnvex_have() { [ -z "$(tarnvex_missing "$@")" ]; }

tarnvex_require() {
  local missing
  missing=$(tarnvex_missing "$@")
  [ -z "$missing" ] && return 0
  if [ "$(id -u)" = 0 ] && command -v apt-get >/dev/null; then
    echo "Installing: $missing" >&2
    if [[ " $* " == *" windows "* ]] && ! dpkg --print-foreign-architectures | grep -qx i386; then
      dpkg --add-architecture i386
    fi
    apt-get update -qq && DEBIAN_FRONTEND=noninteractive apt-get install -y -qq --no-install-recommends $missing >&2
  else
    echo "Missing Debian packages: $missing" >&2
    echo "Install them with: sudo apt-get install $missing" >&2
    return 1
  fi
}
