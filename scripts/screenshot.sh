#!/usr/bin/env bash
# Starts Lumarex under a virtual X server and saves a screenshot of the screen.
# Usage: scripts/screenshot.sh OUT.png [seconds to wait] [xdotool commands...]
# Each further argument is one xdotool command line, run in order after the
# wait with half a second between them ("key alt+f", "mousemove 90 12 click 1").
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
out="$(realpath -m "${1:-screenshot.png}")"
wait="${2:-4}"
shift $(( $# > 2 ? 2 : $# ))
bin="${LUMAREX_BUILD_DIR:-$root/build}/lumarex"
steps=""
for step in "$@"; do
  steps+="xdotool $step; sleep 0.5; "
done
xvfb-run -a -s "-screen 0 1100x900x24" bash -c "
  '$bin' & pid=\$!
  sleep $wait
  $steps
  import -window root '$out'
  kill \$pid 2>/dev/null || true
"
echo "$out"
