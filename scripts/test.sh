#!/usr/bin/env bash
# Builds everything and runs every test: a release build, a build under
# AddressSanitizer and UndefinedBehaviorSanitizer, then a short fuzz run.
set -euo pipefail
cd "$(dirname "$0")/.."
jobs=$(nproc 2>/dev/null || echo 2)

run_suite() {
  local dir=$1; shift
  cmake -S . -B "$dir" -G Ninja "$@" >/dev/null
  cmake --build "$dir" -j "$jobs"
  ctest --test-dir "$dir" -j "$jobs" --output-on-failure
}

run_suite build -DCMAKE_BUILD_TYPE=Release
ASAN_OPTIONS=detect_leaks=1 UBSAN_OPTIONS=print_stacktrace=1 \
  run_suite build-sanitize -DCMAKE_BUILD_TYPE=Debug -DVELTO_SANITIZE=ON

# A short run of every fuzz target under the sanitizers; a crash fails.
if command -v "${FUZZ_CXX:-clang++}" >/dev/null; then
  scripts/fuzz.sh 20
else
  echo "fuzz smoke run skipped: no clang++"
fi
