#!/usr/bin/env bash
# Runs the checks CI runs, each a step of its own:
#   tests  the test suite (scripts/test.sh), built with Debian's flags from
#          dpkg-buildflags (Clang, build type None, build-tests/)
#   asan   a build with AddressSanitizer and UndefinedBehaviorSanitizer
#          (Clang, build-asan/): every test and the protocol benchmark's
#          short form
#   tsan   a build with ThreadSanitizer (Clang, build-tsan/): the tests of
#          the code that runs threads of its own
#   fuzz   every libFuzzer target of tests/fuzz (built in build-asan/) from
#          its seed corpus for $LUMAREX_FUZZ_SECONDS seconds (default 20)
#   package  the application alone as a packager builds it (GCC, Debian's
#          flags, build-package/), installed into a temporary prefix
# Usage: scripts/check.sh [step...]   (default: all five, in that order)
# Any failure or sanitizer finding fails its step; the last line says how
# many steps passed and failed, and the exit status is non-zero on any.
#
# Each step is a build and a run. The builds go one after another, and so do
# the runs, each step's once its build is done; a step's run goes on beside
# the next step's build, for the tests spend most of their time waiting for
# the adapter emulator's answers and the build takes what they leave. Each
# step's output is shown whole when its run ends (and kept in build-logs/),
# with the time its build and its run took.
set -uo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
steps=("$@")
[ ${#steps[@]} -gt 0 ] || steps=(tests asan tsan fuzz package)
fuzz_seconds="${LUMAREX_FUZZ_SECONDS:-20}"
"$root/scripts/setup.sh" --test

# The tests of the code with threads of its own: the sender, the serial
# port's reader, the framing and the dispatcher fed from them. (The window
# tests also run Qt's network thread for the update check, whose inner
# workings ThreadSanitizer cannot follow into an uninstrumented Qt.)
tsan_tests=(tst_sender tst_serialport tst_serialqueue tst_framing tst_dispatcher tst_commands)

export QT_QPA_PLATFORM=offscreen
export ASAN_OPTIONS="detect_leaks=1:abort_on_error=0:strict_string_checks=1:detect_stack_use_after_return=1:suppressions=$root/tests/asan.supp"
export UBSAN_OPTIONS="print_stacktrace=1:halt_on_error=1"
export TSAN_OPTIONS="halt_on_error=1:second_deadlock_stack=1:suppressions=$root/tests/tsan.supp"
export LSAN_OPTIONS="suppressions=$root/tests/lsan.supp:print_suppressions=0"

# Every build here is made once and then run, so each is made as cheaply as
# it tells the same: the test programs' own code without debug information
# (a failed check still names its file and line), the application's library
# compiled in a few batches (the package step compiles it file by file), and
# Clang for the test builds, which compiles them in less than half of GCC's
# time (the package step builds with GCC). No compiler cache either: on a
# fresh machine every lookup misses, and hashing each source's precompiled
# header for it costs about a second.
export CCACHE_DISABLE=1
once=(-DCMAKE_CXX_COMPILER=clang++ -DLUMAREX_UNITY=ON -DLUMAREX_TEST_DEBUG_INFO=OFF)

build() {  # build dir, sanitizers, fuzz on/off, targets...
  local dir="$1" sanitize="$2" fuzz="$3"
  shift 3
  LUMAREX_BUILD_DIR="$root/$dir" LUMAREX_TARGETS="$*" "$root/scripts/build.sh" \
    "${once[@]}" "-DLUMAREX_SANITIZE=$sanitize" "-DLUMAREX_FUZZ=$fuzz"
}

# Debian's compiler and linker flags (hardening, fortified calls) as its
# package build hands them to CMake, with the build type it names (None:
# those flags alone). Warnings are still errors, so that none that only
# these flags bring out comes back unseen.
packager() {
  CXXFLAGS="$(dpkg-buildflags --get CXXFLAGS) $(dpkg-buildflags --get CPPFLAGS)" \
    LDFLAGS="$(dpkg-buildflags --get LDFLAGS)" LUMAREX_BUILD_TYPE=None "$@"
}
# The suite runs on a build with a package's flags, in a folder of its own
# (build/ stays as a developer's scripts/test.sh left it).
build_tests() {
  packager env LUMAREX_BUILD_DIR="$root/build-tests" LUMAREX_TARGETS= "$root/scripts/build.sh" "${once[@]}"
}
run_tests() { LUMAREX_BUILD_DIR="$root/build-tests" LUMAREX_BUILD_TYPE=None "$root/scripts/test.sh"; }

build_asan() { build build-asan "address;undefined" ON; }
run_asan() {
  (cd "$root/build-asan" && ctest --output-on-failure -j "${CTEST_PARALLEL_LEVEL:-$(nproc)}") || return 1
  "$root/build-asan/bench/bench_protocol" 20
}

build_tsan() { build build-tsan thread OFF "${tsan_tests[@]}"; }
run_tsan() {
  local pattern
  pattern="^($(IFS='|'; echo "${tsan_tests[*]}"))\$"
  (cd "$root/build-tsan" && ctest --output-on-failure -j "${CTEST_PARALLEL_LEVEL:-$(nproc)}" -R "$pattern")
}

# The fuzz targets are built with the asan step's build; alone, this builds
# them.
build_fuzz() { build build-asan "address;undefined" ON fuzz_targets; }
run_fuzz() {
  local out="$root/build-asan/fuzz" pids=() names=() status=0
  mkdir -p "$out"
  for bin in "$root"/build-asan/tests/fuzz/fuzz_*; do
    [ -f "$bin" ] && [ -x "$bin" ] || continue
    local name="${bin##*/fuzz_}"
    # New inputs go to a scratch corpus; the committed seeds stay as they are.
    mkdir -p "$out/$name"
    "$bin" -max_total_time="$fuzz_seconds" -timeout=20 -rss_limit_mb=4096 -print_final_stats=1 \
      -artifact_prefix="$out/$name-" "$out/$name" "$root/tests/fuzz/corpus/$name" > "$out/$name.log" 2>&1 &
    pids+=($!)
    names+=("$name")
  done
  for i in "${!pids[@]}"; do
    if wait "${pids[$i]}"; then
      echo "fuzz ${names[$i]}: $(grep -m1 -o 'Done [0-9]* runs' "$out/${names[$i]}.log"), no finding"
    else
      echo "fuzz ${names[$i]}: FINDING (input saved beside $out/${names[$i]}.log)"
      tail -n 60 "$out/${names[$i]}.log"
      status=1
    fi
  done
  return $status
}

# The application alone as a packager builds it: GCC, the flags above and
# the compiler's own linker, each source compiled on its own; no tests: the
# steps above built and ran them.
build_package() {
  packager env LUMAREX_BUILD_DIR="$root/build-package" LUMAREX_TARGETS= "$root/scripts/build.sh" \
    -DCMAKE_CXX_COMPILER=g++ -DBUILD_TESTING=OFF -DLUMAREX_LINKER=
}
run_package() {
  local prefix status=0
  prefix="$(mktemp -d)"
  cmake --install "$root/build-package" --prefix "$prefix" > /dev/null || status=1
  for f in bin/lumarex share/lumarex/imgSplash.png share/applications/lumarex.desktop \
    share/icons/hicolor/128x128/apps/lumarex.png lib/udev/rules.d/70-tavri-zeru.rules; do
    [ -f "$prefix/$f" ] || { echo "not installed: $f"; status=1; }
  done
  rm -rf "$prefix"
  return $status
}

for s in "${steps[@]}"; do
  if ! declare -F "build_$s" > /dev/null; then
    echo "unknown step: $s (steps: tests asan tsan fuzz package)" >&2
    exit 2
  fi
done

logs="$root/build-logs"
rm -rf "$logs"
mkdir -p "$logs"

# The build lane: each build's output to its log, then its status and time
# to a file of its own, written whole, that the run lane waits for.
(
  for s in "${steps[@]}"; do
    start=$SECONDS
    "build_$s" > "$logs/$s.build.log" 2>&1
    echo "$? $((SECONDS - start))" > "$logs/$s.built.tmp"
    mv "$logs/$s.built.tmp" "$logs/$s.built"
  done
) &
build_lane=$!
# A check stopped (Ctrl-C, a CI time limit) stops the builds too.
trap 'kill "$build_lane" 2> /dev/null' EXIT

passed=0 failed=0 failures=()
for s in "${steps[@]}"; do
  echo "=== $s"
  until [ -f "$logs/$s.built" ]; do sleep 1; done
  read -r built build_seconds < "$logs/$s.built"
  cat "$logs/$s.build.log"
  start=$SECONDS
  if [ "$built" -eq 0 ] && "run_$s" > "$logs/$s.run.log" 2>&1; then
    cat "$logs/$s.run.log"
    passed=$((passed + 1))
    echo "=== $s passed (build $build_seconds s, run $((SECONDS - start)) s)"
  else
    [ "$built" -eq 0 ] && cat "$logs/$s.run.log"
    failed=$((failed + 1))
    failures+=("$s")
    if [ "$built" -eq 0 ]; then
      echo "=== $s FAILED (build $build_seconds s, run $((SECONDS - start)) s)"
    else
      echo "=== $s FAILED to build ($build_seconds s)"
    fi
  fi
done
wait "$build_lane"
[ $failed -eq 0 ] || echo "failed: ${failures[*]}"
echo "$passed passed, $failed failed"
[ $failed -eq 0 ]
