#!/usr/bin/env bash
# Installs what is missing, builds and runs every test (no display needed).
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
"$root/scripts/setup.sh" --test
# Every target, whatever a shell exported for a build of a few.
LUMAREX_TARGETS= "$root/scripts/build.sh"
cd "${LUMAREX_BUILD_DIR:-$root/build}"
export QT_QPA_PLATFORM=offscreen
export LUMAREX_REQUIRE_WINDOWS_CHECK=1  # setup.sh installed MinGW-w64 and Wine: never skip tst_windowshost
ctest --output-on-failure -j "$(nproc)" "$@"
