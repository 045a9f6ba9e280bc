#!/usr/bin/env bash
# Builds the Windows libraries and their unit tests with mingw-w64 and runs the tests under Wine.
# The generators come from the release (host) build, which this builds first as far as they need.
# One Wine prefix is made for the run, inside the build tree, and one Wine server serves every test
# program of the run: starting a server per test costs seconds each.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/install-deps.sh
jobs=$(nproc)

# Only the generators are needed from the host build; its configure step is cheap when it exists.
cmake --preset release >/dev/null
cmake --build --preset release -j "$jobs" --target tressival_host_tools

cmake --preset windows
cmake --build --preset windows -j "$jobs"

export WINEPREFIX="$PWD/build/windows/wine-prefix" WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml=;winedbg.exe=d"
# No display: the tests are console programs, and Wine must not try to show its set-up dialogs.
# Its debugger stays off, so that a program that crashes ends with its own status at once.
unset DISPLAY WAYLAND_DISPLAY
rm -rf "$WINEPREFIX"
mkdir -p "$WINEPREFIX"
# The server stays until it is told to go; the prefix is made under it.
wineserver --persistent
trap 'wineserver --kill >/dev/null 2>&1 || true' EXIT
wineboot --init >/dev/null 2>&1
ctest --preset windows -j "$jobs"
