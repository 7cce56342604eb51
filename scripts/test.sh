#!/usr/bin/env bash
# Installs what is missing, builds and runs every test (no display needed).
# Arguments go to ctest (e.g. -R NAME); $CTEST_PARALLEL_LEVEL, when set, is
# the number of tests run at once (else one per core).
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
"$root/scripts/setup.sh" --test
# Every target, whatever a shell exported for a build of a few.
LUMAREX_TARGETS= "$root/scripts/build.sh"
cd "${LUMAREX_BUILD_DIR:-$root/build}"
export QT_QPA_PLATFORM=offscreen
export LUMAREX_REQUIRE_WINDOWS_CHECK=1  # setup.sh installed MinGW-w64 and Wine: never skip tst_windowshost
status=0
ctest --output-on-failure -j "${CTEST_PARALLEL_LEVEL:-$(nproc)}" "$@" || status=$?
# Every run replaces LastTest.log; the full run's (its skip reasons) is kept
# apart, so that a filtered run (-R NAME) after it does not lose it.
if [ $# -eq 0 ] && [ -f Testing/Temporary/LastTest.log ]; then
  cp Testing/Temporary/LastTest.log Testing/Temporary/LastFullTest.log
fi
exit $status
