#!/usr/bin/env bash
# Configures and builds into build/ (or $LUMAREX_BUILD_DIR). Arguments are
# passed to the configure step (e.g. -DLUMAREX_SANITIZE=thread);
# $LUMAREX_TARGETS, when set, names the only targets to build;
# $LUMAREX_BUILD_TYPE, when set, the build type (else RelWithDebInfo);
# $CMAKE_BUILD_PARALLEL_LEVEL, when set, the number of jobs, and of the moc
# processes AUTOMOC runs for a target (else every core). Every build treats
# compiler warnings as errors, as CI does (cmake/Warnings.cmake).
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
build="${LUMAREX_BUILD_DIR:-$root/build}"
generator=()
[ -f "$build/CMakeCache.txt" ] || generator=(-G Ninja)
# ccache, where present, keeps what was compiled for the next build, in
# this folder or another one of this tree (paths are taken relative to the
# tree, and the precompiled headers' own defines and times are not part of
# the key); lld, where present, links the fifty test programs in a fraction
# of the time.
launcher=""
linker=""
if command -v ccache > /dev/null; then
  launcher=ccache
  export CCACHE_BASEDIR="$root" CCACHE_NOHASHDIR=1 \
    CCACHE_SLOPPINESS="pch_defines,time_macros,include_file_mtime,include_file_ctime"
fi
command -v ld.lld > /dev/null && linker=lld
# Said on every run, so that a folder configured otherwise before comes back
# to the one set of flags, and AUTOMOC to the level asked for this time.
cmake -S "$root" -B "$build" "${generator[@]}" -DCMAKE_BUILD_TYPE="${LUMAREX_BUILD_TYPE:-RelWithDebInfo}" -DLUMAREX_WERROR=ON \
  -DCMAKE_AUTOGEN_PARALLEL="${CMAKE_BUILD_PARALLEL_LEVEL:-AUTO}" \
  -DCMAKE_CXX_COMPILER_LAUNCHER="$launcher" -DLUMAREX_LINKER="$linker" "$@"
# AUTOMOC in an existing build tree can miss a header that appeared since the
# last build; when the set of headers changes, make it look at all of them.
headers=$(cd "$root" && find . -path './build*' -prune -o -name '*.h' -print | sort | sha1sum)
if [ "$(cat "$build/.headers" 2>/dev/null)" != "$headers" ]; then
  find "$build" -path '*_autogen/timestamp' -delete 2>/dev/null || true
  echo "$headers" > "$build/.headers"
fi
targets=()
for t in ${LUMAREX_TARGETS:-}; do targets+=(--target "$t"); done
start=$SECONDS
cmake --build "$build" -j "${CMAKE_BUILD_PARALLEL_LEVEL:-$(nproc)}" "${targets[@]}"
echo "build.sh: built ${build##*/} in $((SECONDS - start)) s"
