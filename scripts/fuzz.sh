#!/usr/bin/env bash
# Builds the libFuzzer targets (clang, AddressSanitizer, UndefinedBehavior-
# Sanitizer, warnings as errors, so that clang's warnings on the programs'
# code fail here too) and runs each one, in parallel, from the seed corpus.
#
#   scripts/fuzz.sh [SECONDS] [WORKERS]
#
# With the defaults (20 seconds, one worker a target) this is the smoke run
# that the tests end with; a campaign passes more, e.g. scripts/fuzz.sh 1800 4.
# New inputs go to build-fuzz/corpus/TARGET, crashes to build-fuzz/crashes;
# any crash or failed check makes the script fail.
set -euo pipefail
cd "$(dirname "$0")/.."
seconds=${1:-20}
workers=${2:-1}
root=$(pwd)

CXX=${FUZZ_CXX:-clang++} cmake -S . -B build-fuzz -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DVELTO_FUZZ=ON -DVELTO_SANITIZE=ON -DVELTO_TESTS=OFF -DVELTO_WERROR=ON >/dev/null
cmake --build build-fuzz -j "$(nproc 2>/dev/null || echo 2)" >/dev/null

parallel=""
[ "$workers" -gt 1 ] && parallel="-fork=$workers"
rm -rf build-fuzz/logs build-fuzz/crashes  # each run reports only what it found
mkdir -p build-fuzz/crashes
pids=()
# Each target with the seed corpus it starts from: the differential scan,
# the period's, the screen's and the web targets take the analyzer's inputs.
targets=(analyzer web creator entry_text scan_diff period screen)
declare -A seeds=([analyzer]=analyzer [web]=analyzer [creator]=creator [entry_text]=entry_text [scan_diff]=analyzer
                  [period]=analyzer [screen]=analyzer)
for target in "${targets[@]}"; do
  mkdir -p "build-fuzz/corpus/$target" "build-fuzz/logs/$target"
  (
    cd "build-fuzz/logs/$target"
    "$root/build-fuzz/fuzz/${target}_fuzz" -max_total_time="$seconds" -print_final_stats=1 \
      $parallel -artifact_prefix="$root/build-fuzz/crashes/$target-" \
      "$root/build-fuzz/corpus/$target" "$root/fuzz/corpus/${seeds[$target]}" >main.log 2>&1
  ) &
  pids+=($!)
done

status=0
for i in "${!pids[@]}"; do
  wait "${pids[$i]}" || status=1
done
for target in "${targets[@]}"; do
  log=build-fuzz/logs/$target/main.log
  last=$(grep -E '^#[0-9]+' "$log" | tail -1 || true)
  runs=$(echo "$last" | grep -o -E '^#[0-9]+' | tr -d '#' || true)
  cov=$(echo "$last" | grep -o -E 'cov: [0-9]+' || true)
  # Sanitizer and libFuzzer reports; "SUMMARY" alone also stands in the
  # dictionary lines that quote the File report's title.
  grep -h -A30 -E '==ERROR|check failed|^SUMMARY: ' build-fuzz/logs/$target/*.log | head -40 || true
  echo "fuzz $target: $runs runs, ${cov:-cov: ?}, corpus $(ls "build-fuzz/corpus/$target" | wc -l) new inputs"
done
if ls build-fuzz/crashes/* >/dev/null 2>&1; then
  echo "fuzz: crashes found:" && ls build-fuzz/crashes
  status=1
fi
exit $status
