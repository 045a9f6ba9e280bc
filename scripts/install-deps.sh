#!/usr/bin/env bash
# Installs the Debian packages that building, running, testing and benchmarking need, then fills the
# prefix of libraries that the Windows cross build links (see scripts/cross-deps.sh).
# Safe to run again: apt-get skips what is already there, and the prefix is rebuilt only when its
# recipe changed.
set -euo pipefail

packages=(
  build-essential cmake ninja-build pkg-config git
  libgtk-3-dev libwebkit2gtk-4.1-dev libglib2.0-dev
  libbrotli-dev liburiparser-dev nlohmann-json3-dev libpng-dev zlib1g-dev
  libcairo2-dev fonts-dejavu-core
  libexpected-dev
  libgtest-dev libgmock-dev libbenchmark-dev googletest
  clang-16 libclang-rt-16-dev llvm-16
  binutils-mingw-w64-x86-64
  g++-mingw-w64-x86-64-posix gcc-mingw-w64-x86-64-posix mingw-w64-x86-64-dev libz-mingw-w64-dev
  wine wine64 apt-utils ca-certificates
  dpkg-dev desktop-file-utils file
  xvfb xauth x11-utils python3 nodejs procps util-linux
)

missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed' || missing+=("$p")
done
if ((${#missing[@]} > 0)); then
  sudo=""
  if [[ $(id -u) -ne 0 ]]; then sudo="sudo"; fi
  export DEBIAN_FRONTEND=noninteractive
  $sudo apt-get update -q
  $sudo apt-get install -y -q --no-install-recommends "${missing[@]}"
fi

bash "$(dirname "$0")/cross-deps.sh"
