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
# Wine's debugger stays off, so that a program that crashes ends with its own status at once.
unset WAYLAND_DISPLAY
wineserver --kill >/dev/null 2>&1 || true # a server left over from an interrupted run
rm -rf "$WINEPREFIX"
mkdir -p "$WINEPREFIX"
# The server stays until it is told to go; the prefix is made under it.
wineserver --persistent
trap 'wineserver --kill >/dev/null 2>&1 || true' EXIT
# One virtual display for the whole run: the server's desktop, on which every window of every test
# appears, is made on the display of the first program that needs it. Windows close at once only when
# the X11 driver leaves them unmanaged.
xvfb-run -a -s "-screen 0 2560x1800x24" bash -c '
  set -e
  wineboot --init >/dev/null 2>&1
  wine reg add "HKCU\\Software\\Wine\\X11 Driver" /v Managed /t REG_SZ /d N /f >/dev/null 2>&1
  ctest --preset windows -j "$1"' run-windows-tests "$jobs"
