#!/usr/bin/env bash
# Installs what is missing, builds the release program (and the Windows program beside it) and starts
# the Linux one.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/install-deps.sh
cmake --preset release >/dev/null
cmake --build --preset release --target tressival tressival_host_tools
# The Windows program beside it, cross-built with mingw-w64: build/windows/tressival.exe.
cmake --preset windows >/dev/null
cmake --build --preset windows --target tressival
exec ./build/release/bin/tressival "$@"
