#!/usr/bin/env bash
# Starts Lumarex under a virtual X server and saves a screenshot of the screen.
# Usage: scripts/screenshot.sh OUT.png [seconds to wait] [xdotool key presses...]
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
out="$(realpath -m "${1:-screenshot.png}")"
wait="${2:-4}"
bin="${LUMAREX_BUILD_DIR:-$root/build}/lumarex"
xvfb-run -a -s "-screen 0 1100x900x24" bash -c "
  '$bin' & pid=\$!
  sleep $wait
  import -window root '$out'
  kill \$pid 2>/dev/null || true
"
echo "$out"
