#!/usr/bin/env bash
# Builds everything and runs every test: a release build, a build under
# AddressSanitizer and UndefinedBehaviorSanitizer, a build with the portable
# screen only (the path of processors without AVX2), a short fuzz run, the
# Windows programs under Wine, and the packages.
set -euo pipefail
cd "$(dirname "$0")/.."
jobs=$(nproc 2>/dev/null || echo 2)

run_suite() {
  local dir=$1; shift
  cmake -S . -B "$dir" -G Ninja "$@" >/dev/null
  cmake --build "$dir" -j "$jobs"
  ctest --test-dir "$dir" -j "$jobs" --output-on-failure
}

# Warnings are errors here, so that none lands.
run_suite build -DCMAKE_BUILD_TYPE=Release -DVELTO_WERROR=ON
ASAN_OPTIONS=detect_leaks=1 UBSAN_OPTIONS=print_stacktrace=1 \
  run_suite build-sanitize -DCMAKE_BUILD_TYPE=Debug -DVELTO_SANITIZE=ON -DVELTO_WERROR=ON
run_suite build-portable -DCMAKE_BUILD_TYPE=Release -DVELTO_WERROR=ON -DVELTO_SCREEN=portable

# A short run of every fuzz target under the sanitizers; a crash fails.
fuzz_cxx=${FUZZ_CXX:-clang++}
probe=$(mktemp -d)
echo 'extern "C" int LLVMFuzzerTestOneInput(const unsigned char*, unsigned long) { return 0; }' > "$probe/probe.cc"
if ! command -v "$fuzz_cxx" >/dev/null; then
  echo "fuzz smoke run skipped: no $fuzz_cxx"
elif ! "$fuzz_cxx" -fsanitize=fuzzer,address,undefined "$probe/probe.cc" -o "$probe/probe" 2>/dev/null; then
  echo "fuzz smoke run skipped: $fuzz_cxx has no libFuzzer or sanitizer runtime (Debian: libclang-rt-N-dev)"
else
  scripts/fuzz.sh 20
fi
rm -rf "$probe"

# The Windows programs under Wine, on the same end-to-end tests.
if command -v x86_64-w64-mingw32-g++-posix >/dev/null && scripts/find-wine.sh >/dev/null; then
  scripts/test-windows.sh
else
  echo "Windows run skipped: no MinGW-w64 or no wine64"
fi

# The packages, and what they hold.
if command -v dpkg-deb >/dev/null && command -v dpkg-shlibdeps >/dev/null && command -v groff >/dev/null; then
  scripts/package.sh
  tests/package_test.sh build
else
  echo "package run skipped: no dpkg-dev or no groff"
fi
