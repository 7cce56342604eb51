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
# Whether the arguments leave every test to run: only ctest's choices of
# tests (-R, -E, -L, -LE, -I, --rerun-failed, ... in either spelling, joined
# to their value or not) and a run that runs nothing (-N) or may stop early
# make it less; -V, -j, --output-on-failure, --repeat and the like do not.
whole_suite() {
  local arg
  for arg in "$@"; do
    case "$arg" in
      -R* | -E* | -L* | -I* | -N | -FA* | -FS* | -FC* | \
        --tests-regex* | --exclude-regex* | --label-regex* | --label-exclude* | --tests-information* | \
        --rerun-failed | --show-only* | --tests-from-file* | --exclude-from-file* | \
        --fixture-exclude-* | --stop-on-failure)
        return 1
        ;;
    esac
  done
}
status=0
ctest --output-on-failure -j "${CTEST_PARALLEL_LEVEL:-$(nproc)}" "$@" || status=$?
# Every run replaces LastTest.log; the whole suite's (its skip reasons) is
# kept apart, so that a filtered run (-R NAME) after it does not lose it.
if whole_suite "$@" && [ -f Testing/Temporary/LastTest.log ]; then
  cp Testing/Temporary/LastTest.log Testing/Temporary/LastFullTest.log
fi
exit $status
