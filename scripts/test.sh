#!/usr/bin/env bash
# Installs what is missing, builds the program twice and runs the whole test suite: the unit tests
# under AddressSanitizer and UndefinedBehaviorSanitizer, then every test (the window tests among them)
# on the release build, under a virtual X display; then the Windows build's unit tests under Wine.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/install-deps.sh
jobs=$(nproc)

cmake --preset sanitize
cmake --build --preset sanitize -j "$jobs"
ctest --preset sanitize -j "$jobs"

cmake --preset release
cmake --build --preset release -j "$jobs"
xvfb-run -a -s "-screen 0 1920x1200x24" ctest --preset release -j "$jobs"

# The Windows build's unit tests, cross-built and run under Wine.
bash scripts/test-windows.sh
