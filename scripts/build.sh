#!/usr/bin/env bash
# Configures and builds into build/ (or $LUMAREX_BUILD_DIR). Arguments are
# passed to the configure step (e.g. -DLUMAREX_SANITIZE=thread);
# $LUMAREX_TARGETS, when set, names the only targets to build;
# $CMAKE_BUILD_PARALLEL_LEVEL, when set, the number of jobs (else every core);
# $LUMAREX_WERROR=ON makes every compiler warning an error.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
build="${LUMAREX_BUILD_DIR:-$root/build}"
generator=()
[ -f "$build/CMakeCache.txt" ] || generator=(-G Ninja)
cmake -S "$root" -B "$build" "${generator[@]}" -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DLUMAREX_WERROR="${LUMAREX_WERROR:-OFF}" "$@"
# AUTOMOC in an existing build tree can miss a header that appeared since the
# last build; when the set of headers changes, make it look at all of them.
headers=$(cd "$root" && find . -path './build*' -prune -o -name '*.h' -print | sort | sha1sum)
if [ "$(cat "$build/.headers" 2>/dev/null)" != "$headers" ]; then
  find "$build" -path '*_autogen/timestamp' -delete 2>/dev/null || true
  echo "$headers" > "$build/.headers"
fi
targets=()
for t in ${LUMAREX_TARGETS:-}; do targets+=(--target "$t"); done
cmake --build "$build" -j "${CMAKE_BUILD_PARALLEL_LEVEL:-$(nproc)}" "${targets[@]}"
