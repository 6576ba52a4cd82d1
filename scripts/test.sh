#!/usr/bin/env bash
# Builds everything and runs every test, in these steps:
#   setup     the set-up's own checks (tests/setup_test.sh)
#   release   the unit, fault-injection and end-to-end suites, release build
#   sanitize  the same under AddressSanitizer and UndefinedBehaviorSanitizer
#   portable  the same with the portable screen only (the path of processors
#             without AVX2)
#   web       the web page of the sample in headless Chromium
#   bench     the benchmarks built, and the microbenchmarks run once
#   fuzz      a short run of every fuzz target
#   windows   the end-to-end suites with the Windows programs under Wine
#   package   the strict builds a packager makes, then the packages built
#             and what they hold checked
# On a Debian machine it first installs what the steps need (as root), or
# says what to install.  Every step runs, or the run fails saying which
# could not; VELTO_SKIP="windows fuzz" leaves steps out by name, and the run
# says so at its end.
set -euo pipefail
cd "$(dirname "$0")/.."
source scripts/setup.sh
jobs=$(nproc 2>/dev/null || echo 2)

read -r -a skipped <<< "${VELTO_SKIP:-}"
for step in "${skipped[@]}"; do
  [[ " ${velto_steps[*]} " == *" $step "* ]] || { echo "VELTO_SKIP: no step named $step" >&2; exit 2; }
done
steps=()
for step in "${velto_steps[@]}"; do
  [[ " ${skipped[*]} " == *" $step "* ]] || steps+=("$step")
done
ensure_packages "${steps[@]}"

# Configures quietly, but shows and fails on any warning CMake prints.
configure() {
  local output
  if ! output=$(cmake "$@" 2>&1); then
    echo "$output"
    return 1
  fi
  if grep -q 'CMake Warning' <<< "$output"; then
    echo "$output"
    echo "configure printed a warning: $*"
    return 1
  fi
}

# Debian's Python, where the set-up installs the modules the tests import
# (another python3 may come first on the PATH).
python=/usr/bin/python3

# A suite that finds no test fails, as one whose tests fail does.
run_suite() {
  local dir=$1; shift
  configure -S . -B "$dir" -G Ninja -DVELTO_TESTS=ON -DVELTO_WERROR=ON -DPython3_EXECUTABLE="$python" "$@"
  cmake --build "$dir" -j "$jobs"
  VELTO_REQUIRE_PYTHON_MODULES=1 ctest --test-dir "$dir" -j "$jobs" --output-on-failure --no-tests=error --timeout 600
}

step_setup() { tests/setup_test.sh; }
step_release() { run_suite build -DCMAKE_BUILD_TYPE=Release -DVELTO_LTO=ON; }
step_sanitize() {
  ASAN_OPTIONS=detect_leaks=1 UBSAN_OPTIONS=print_stacktrace=1 \
    run_suite build-sanitize -DCMAKE_BUILD_TYPE=Debug -DVELTO_SANITIZE=ON
}
step_portable() { run_suite build-portable -DCMAKE_BUILD_TYPE=Release -DVELTO_LTO=ON -DVELTO_SCREEN=portable; }
step_web() { "$python" tests/browser_test.py "$PWD/build/VeltoLA" "$PWD/build/VeltoLACFG" "$PWD/sample"; }
step_bench() {
  configure -S . -B build-bench -G Ninja -DCMAKE_BUILD_TYPE=Release -DVELTO_LTO=ON -DVELTO_TESTS=OFF -DVELTO_BENCH=ON -DVELTO_WERROR=ON
  cmake --build build-bench -j "$jobs"
  # (Debian's Google Benchmark warns that it was built for debugging: the
  # run is kept quiet unless it fails.)
  build-bench/bench/scan_bench --benchmark_min_time=0.01 > build-bench/scan_bench.log 2>&1 ||
    { cat build-bench/scan_bench.log; return 1; }
}
step_fuzz() { scripts/fuzz.sh 20; }
step_windows() { scripts/test-windows.sh; }
step_package() {
  # A packager's strict builds: warnings as errors, optimized without
  # link-time optimization, with GCC and with Clang.
  for compiler in g++ clang++; do
    CXX=$compiler configure -S . -B "build-strict-$compiler" -G Ninja -DCMAKE_BUILD_TYPE=Release -DVELTO_TESTS=OFF \
      -DVELTO_WERROR=ON
    cmake --build "build-strict-$compiler" -j "$jobs" >/dev/null
  done
  scripts/package.sh
  tests/package_test.sh build
}

failed=()
for step in "${steps[@]}"; do
  echo "== step $step"
  # The web, windows and package steps run or compare with the release build.
  if [[ $step == web || $step == windows || $step == package ]] && [ ! -x build/VeltoLA ]; then
    echo "step $step needs the release build (build/), which is not there"
    failed+=("$step")
    continue
  fi
  # A subshell of its own, so that the first command of the step that fails
  # ends the step (a function called as "step || ..." would go on).
  set +e
  (set -e; "step_$step")
  status=$?
  set -e
  ((status == 0)) || failed+=("$step")
done

((${#skipped[@]} == 0)) || echo "left out, as VELTO_SKIP asked: ${skipped[*]}"
if ((${#failed[@]})); then
  echo "FAILED: ${failed[*]}"
  exit 1
fi
echo "every step passed: ${steps[*]}"
