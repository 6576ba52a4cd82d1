#!/usr/bin/env bash
# Times VeltoLA against grep and wc on one generated log in the page cache.
#
#   scripts/benchmark.sh [MEGABYTES] [RUNS]      (defaults: 1024 and 5)
#
# VELTO_LA names another VeltoLA to time instead of this tree's build (for
# figures before and after a change).
#
# Prints the median of each command, VeltoLA's ratios to the other two, its
# peak resident memory, and how its time grows from half the log to the whole
# log.  Needs about 1.6 times MEGABYTES of space under /tmp, and GNU time.
set -euo pipefail
export LC_ALL=C  # grep at its fastest: bytes, not characters
cd "$(dirname "$0")/.."
megabytes=${1:-1024}
runs=${2:-5}
root=$(pwd)
cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=Release >/dev/null
cmake --build build --target VeltoLA VeltoLACFG generate_log >/dev/null

velto_la=${VELTO_LA:-$root/build/VeltoLA}
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
mkdir -p "$work/Velto/LogFiles"
cd "$work"
"$root/build/VeltoLACFG" "$root/sample/Language.Txt" >/dev/null
"$root/build/bench/generate_log" $((megabytes * 1000000)) 1 > Velto/LogFiles/Line1.Log
"$root/build/bench/generate_log" $((megabytes * 500000)) 1 > Velto/LogFiles/Line2.Log
log=Velto/LogFiles/Line1.Log

# The texts the analyzer looks for: its 16 slots (14 from the pattern file,
# two fixed) and the transfer marker.
{
  head -n 5 VeltoLA.Cfg | tr -d '\r'
  echo "++++++++++++ Logged Exception In NNTP ++++++++++++"
  echo "++++++++++++ Logged Exception In NNTPPOST ++++++++++++"
  sed -n '6,14p' VeltoLA.Cfg | tr -d '\r'
  echo "bytes apx."
} > texts
cat Velto/LogFiles/*.Log > /dev/null  # into the page cache

# The median wall time, in seconds, of a command run $runs times with its
# standard output to the file given first (grep takes /dev/null as a sign to
# stop at the first match, so it writes to a real file).
median() {
  local out=$1 times=()
  shift
  for _ in $(seq "$runs"); do
    local start end
    start=$(date +%s%N)
    "$@" > "$out"
    end=$(date +%s%N)
    times+=($(( end - start )))
  done
  printf '%s\n' "${times[@]}" | sort -n | awk '{ t[NR] = $1 } END { printf "%.3f", t[int((NR + 1) / 2)] / 1e9 }'
}

velto=$(median /dev/null "$velto_la" 1)
grep_time=$(median count grep -c -F -f texts "$log")
wc_time=$(median count wc -l "$log")
half=$(median /dev/null "$velto_la" 2)
rss=$(/usr/bin/time -f '%M' "$velto_la" 1 2>&1 >/dev/null | tail -1)

echo "log: $(stat -c %s "$log") bytes, $(wc -l < "$log") lines, $(grep -c -F -f texts "$log") matching a text"
printf '%-34s %8s s\n' "VeltoLA 1 > /dev/null" "$velto" "grep -c -F -f texts LOG > count" "$grep_time" \
  "wc -l LOG > count" "$wc_time" "VeltoLA 2 (half the log)" "$half"
awk -v v="$velto" -v g="$grep_time" -v w="$wc_time" -v h="$half" 'BEGIN {
  printf "VeltoLA / grep     %6.2f  (goal <= 0.5)\n", v / g
  printf "VeltoLA / wc -l    %6.2f  (goal <= 5)\n", v / w
  printf "whole / half log   %6.2f  (goal 1.8 to 2.2)\n", v / h
}'
echo "VeltoLA peak RSS   $rss KiB (goal < 8192)"
