#!/usr/bin/env bash
# Makes sure the Debian packages a build needs are present: installs the
# missing ones with apt-get when running as root, otherwise names them and
# fails. Usage: scripts/deps.sh GROUP...   (groups: base, fonts, window, windows, fuzz, bench)
set -euo pipefail

declare -A groups=(
  [base]="g++ gcc cmake ninja-build googletest libssl-dev libfreetype-dev libfontconfig1-dev fonts-dejavu-core"
  # The window layer's sans and icon fonts, and its windows with the tests' X server and
  # synthetic input (xvfb-run needs xauth, which xvfb only recommends).
  [fonts]="fonts-dejavu-core fonts-material-design-icons-iconfont"
  [window]="libx11-dev libxtst-dev xvfb xauth"
  [windows]="gcc-mingw-w64-x86-64 g++-mingw-w64-x86-64 lld llvm wine64 xvfb xauth"
  [fuzz]="clang-16 libclang-rt-16-dev"
  # The libraries the benchmarks hold the runtime beside, and GNU time for peak memory.
  [bench]="libcjson-dev libssl-dev time"
)

missing=()
for group in "$@"; do
  for pkg in ${groups[$group]:?unknown package group $group}; do
    status=$(dpkg-query -W -f='${Status}' "$pkg" 2>/dev/null || true)
    [[ "$status" == *"install ok installed"* ]] || missing+=("$pkg")
  done
done
[ ${#missing[@]} -eq 0 ] && exit 0

if [ "$(id -u)" -eq 0 ] && command -v apt-get >/dev/null; then
  echo "Installing missing Debian packages: ${missing[*]}"
  export DEBIAN_FRONTEND=noninteractive
  apt-get update -qq
  apt-get install -y -qq --no-install-recommends "${missing[@]}" >/dev/null
else
  echo "Missing Debian packages: ${missing[*]}" >&2
  echo "Install them with: sudo apt-get install ${missing[*]}" >&2
  exit 1
fi
