#!/usr/bin/env bash
# Installs what is missing, builds the application (only it: the tests,
# benchmarks and checks are built by scripts/test.sh and scripts/check.sh)
# and starts Lumarex.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
"$root/scripts/setup.sh" --run
LUMAREX_TARGETS=lumarex "$root/scripts/build.sh"
exec "${LUMAREX_BUILD_DIR:-$root/build}/lumarex"
