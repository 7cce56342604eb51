#!/usr/bin/env bash
# Starts Lumarex under a virtual X server and saves a screenshot of the screen.
# Usage: scripts/screenshot.sh OUT.png [seconds] [xdotool commands...]
# It waits until the main window is on the screen (after the splash) and
# drawn: the screen not all black and the same in three looks a quarter of
# a second apart. Then each further argument is one xdotool command line,
# run in order with half a second between them ("key alt+f",
# "mousemove 90 12 click 1"), and the screen is waited for again before the
# picture is taken. `seconds` (default 30) is the most it waits each time;
# when that runs out it says so, saves what the screen shows all the same
# and ends with status 1.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
out="$(realpath -m "${1:-screenshot.png}")"
ceiling="${2:-30}"
shift $(( $# > 2 ? 2 : $# ))

if [ -z "${LUMAREX_SCREENSHOT_DISPLAY:-}" ]; then
  # Again, under the virtual X server.
  LUMAREX_SCREENSHOT_DISPLAY=1 exec xvfb-run -a -s "-screen 0 1100x900x24" "$0" "$out" "$ceiling" "$@"
fi

bin="${LUMAREX_BUILD_DIR:-$root/build}/lumarex"
"$bin" &
pid=$!
grab="$(mktemp)"
trap 'kill $pid 2>/dev/null || true; rm -f "$grab"' EXIT
late=0

warn() { echo "$0: $*" >&2; }

# A sum of the screen's pixels, or nothing while it is all black.
screen() {
  import -window root "rgb:$grab"
  if [ "$(tr -d '\0' < "$grab" | head -c 1 | wc -c)" -gt 0 ]; then md5sum < "$grab"; fi
}

# Waits until the screen is drawn and still; notes when the ceiling came first.
settle() {
  local deadline=$((SECONDS + ceiling)) last="" now same=0
  while [ $same -lt 2 ]; do
    if [ $SECONDS -ge $deadline ]; then
      warn "the screen was still black or changing after ${ceiling} s"
      late=1
      return
    fi
    sleep 0.25
    now="$(screen)"
    if [ -n "$now" ] && [ "$now" = "$last" ]; then same=$((same + 1)); else same=0; fi
    last="$now"
  done
}

deadline=$((SECONDS + ceiling))
until xdotool search --onlyvisible --name '^Lumarex - V' > /dev/null 2>&1; do
  if ! kill -0 $pid 2> /dev/null; then
    warn "lumarex ended before its window showed"
    exit 1
  fi
  if [ $SECONDS -ge $deadline ]; then
    warn "the main window was not on the screen after ${ceiling} s"
    late=1
    break
  fi
  sleep 0.2
done
[ $late -eq 1 ] || settle
for step in "$@"; do
  # Word splitting gives xdotool the command's words.
  # shellcheck disable=SC2086
  xdotool $step
  sleep 0.5
done
[ $# -eq 0 ] || [ $late -eq 1 ] || settle
import -window root "$out"
echo "$out"
if [ $late -eq 1 ]; then
  warn "saved all the same; the picture may be black or half drawn"
  exit 1
fi
