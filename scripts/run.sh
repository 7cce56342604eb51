#!/usr/bin/env bash
# Installs what is missing, builds and starts Lumarex.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
"$root/scripts/setup.sh" --run
"$root/scripts/build.sh"
exec "${LUMAREX_BUILD_DIR:-$root/build}/lumarex"
