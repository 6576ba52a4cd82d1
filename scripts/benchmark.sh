#!/usr/bin/env bash
# Times VeltoLA against Hyperscan, grep and wc on two shapes of log in the
# page cache, each of MEGABYTES: the benchmark log (bench/generate_log) and
# a log of the sample's shape (its line 1 repeated: short lines, a week of
# days in time order).
#
#   scripts/benchmark.sh [MEGABYTES] [RUNS]      (defaults: 1024 and 5)
#
# VELTO_LA names another VeltoLA to time instead of this tree's build (for
# figures before and after a change).
#
# Prints the median time of each command; VeltoLA's ratios to Hyperscan's
# count of the texts (bench/hyperscan_count, built where libhyperscan-dev is
# installed; left out where it is not), to grep and to wc, of its run with
# the console sent to a file to its run without, and of the whole log to half
# of it (each the median of the rounds' ratios, with their range); and its
# peak resident memory.  Needs about 1.8 times MEGABYTES of space under /tmp,
# and GNU time.
set -euo pipefail
export LC_ALL=C  # grep at its fastest: bytes, not characters
cd "$(dirname "$0")/.."
megabytes=${1:-1024}
runs=${2:-5}
root=$(pwd)
cmake -S . -B build-bench -G Ninja -DCMAKE_BUILD_TYPE=Release -DVELTO_LTO=ON -DVELTO_TESTS=OFF -DVELTO_BENCH=ON >/dev/null
cmake --build build-bench --target VeltoLA VeltoLACFG generate_log >/dev/null
hyperscan=$root/build-bench/bench/hyperscan_count
if cmake --build build-bench --target hyperscan_count >/dev/null 2>&1 && [ -x "$hyperscan" ]; then
  reference=("$hyperscan" texts)
else
  echo "no Hyperscan (Debian: libhyperscan-dev): its column is grep's again"
  reference=(grep -c -F -f texts)
fi

velto_la=${VELTO_LA:-$root/build-bench/VeltoLA}
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
mkdir -p "$work/Velto/LogFiles"
cd "$work"
"$root/build-bench/VeltoLACFG" "$root/sample/Language.Txt" >/dev/null
# The sample's line 1 repeated to about the size asked.
repeat_sample() {
  local bytes=$1 one
  one=$(stat -c %s "$root/sample/Velto/LogFiles/Line1.Log")
  for _ in $(seq $(( (bytes + one - 1) / one ))); do cat "$root/sample/Velto/LogFiles/Line1.Log"; done
}
shape=${VELTO_SHAPE:-bench}
if [ "$shape" = sample ]; then
  repeat_sample $((megabytes * 1000000)) > Velto/LogFiles/Line1.Log
  repeat_sample $((megabytes * 500000)) > Velto/LogFiles/Line2.Log
  half_days=(--since 1996-12-22 --until 1996-12-25)
  one_day=(--since 1996-12-25 --until 1996-12-25)
else
  "$root/build-bench/bench/generate_log" $((megabytes * 1000000)) 1 > Velto/LogFiles/Line1.Log
  "$root/build-bench/bench/generate_log" $((megabytes * 500000)) 1 > Velto/LogFiles/Line2.Log
  half_days=(--since 1996-12-05 --until 1996-12-15)
  one_day=(--since 1996-12-10 --until 1996-12-10)
fi
log=Velto/LogFiles/Line1.Log
# The sample's line 1 with a history of one entry and one of 10,000.
cp "$root/sample/Velto/LogFiles/Line1.Log" Velto/LogFiles/Line3.Log
"$velto_la" --history one.jsonl 3 >/dev/null
for _ in $(seq 10000); do cat one.jsonl; done > many.jsonl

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

# One round times each command once, one after the other: VeltoLA with its
# console to /dev/null and to a file, grep and wc with their counts to a file
# (grep takes /dev/null as a sign to stop at the first match), and VeltoLA on
# half the log.  The machine's speed drifts between rounds, so each ratio is
# taken within a round; the median of the rounds is printed, with the lowest
# and highest round beside it.
# All of them run on one processor (the last this shell may use), so that
# moves between processors add no noise.  Each command writes a new file:
# the round before's is removed first, untimed, since the shell's
# truncating it is no part of the program's run (on this machine that takes
# 0.08 s for the 135 MB of console text of a 1 GB log).
cpu=$(taskset -cp $$ 2>/dev/null | sed 's/.*: //; s/.*[,-]//' || true)
pin=()
if [ -n "$cpu" ]; then pin=(taskset -c "$cpu"); fi
seconds() {
  local start end
  if [ -f "$1" ]; then rm -f "$1"; fi
  start=$(date +%s%N)
  "${pin[@]}" "${@:2}" > "$1"
  end=$(date +%s%N)
  echo "$(( end - start ))"
}
rounds=$work/rounds
for _ in $(seq "$runs"); do
  echo "$(seconds /dev/null "$velto_la" 1) $(seconds count grep -c -F -f texts "$log")" \
       "$(seconds count wc -l "$log") $(seconds /dev/null "$velto_la" 2) $(seconds console "$velto_la" 1)" \
       "$(seconds count "${reference[@]}" "$log")" \
       "$(seconds /dev/null "$velto_la" --html page.html --json run.json 1)" \
       "$(seconds /dev/null "$velto_la" "${half_days[@]}" 1)" \
       "$(seconds /dev/null "$velto_la" --history one.jsonl 3) $(seconds /dev/null "$velto_la" --history many.jsonl 3)" \
       "$(seconds /dev/null "$velto_la" "${one_day[@]}" 1)"
done > "$rounds"
# An awk expression over the rounds ($1 VeltoLA, $2 grep, $3 wc, $4 VeltoLA on
# half the log, $5 VeltoLA with its console to a file, $6 Hyperscan's count,
# $7 VeltoLA with the page and the JSON, $8 VeltoLA of a period of half the
# log's days, $9 and $10 the sample's line 1 with a history of one entry and
# of 10,000, $11 VeltoLA of a period of one day): its median, and its median
# with the range of the rounds.
median() {
  awk "{ print $1 }" "$rounds" | sort -g | awk '{ v[NR] = $1 } END { printf "%.3f", v[int((NR + 1) / 2)] }'
}
spread() {
  awk "{ print $1 }" "$rounds" | sort -g |
    awk '{ v[NR] = $1 } END { printf "%6.2f  (rounds %.2f to %.2f)", v[int((NR + 1) / 2)], v[1], v[NR] }'
}
rss=$(/usr/bin/time -f '%M' "$velto_la" 1 2>&1 >/dev/null | tail -1)

echo "log of the $shape shape: $(stat -c %s "$log") bytes, $(wc -l < "$log") lines, $(grep -c -F -f texts "$log") matching a text"
echo "seconds of each round (VeltoLA, grep, wc, VeltoLA on half the log, VeltoLA > file, Hyperscan,"
echo "  VeltoLA --html --json, VeltoLA of a period, a history of 1 and of 10,000 entries):"
awk '{ printf "  %.3f %.3f %.3f %.3f %.3f %.3f %.3f %.3f %.3f %.3f\n", $1 / 1e9, $2 / 1e9, $3 / 1e9, $4 / 1e9,
       $5 / 1e9, $6 / 1e9, $7 / 1e9, $8 / 1e9, $9 / 1e9, $10 / 1e9 }' "$rounds"
echo "medians of $runs rounds:"
printf '%-34s %8s s\n' "VeltoLA 1 > /dev/null" "$(median '$1 / 1e9')" \
  "VeltoLA 1 > file" "$(median '$5 / 1e9')" \
  "grep -c -F -f texts LOG > count" "$(median '$2 / 1e9')" \
  "wc -l LOG > count" "$(median '$3 / 1e9')" \
  "${reference[0]##*/} > count" "$(median '$6 / 1e9')" \
  "VeltoLA 2 (half the log)" "$(median '$4 / 1e9')" \
  "VeltoLA --html --json 1" "$(median '$7 / 1e9')" \
  "VeltoLA of half the days" "$(median '$8 / 1e9')" \
  "VeltoLA of one day" "$(median '$11 / 1e9')" \
  "history of 1 (sample line)" "$(median '$9 / 1e9')" \
  "history of 10,000 (sample line)" "$(median '$10 / 1e9')"
printf '%-24s %s  goal %s\n' "VeltoLA / Hyperscan" "$(spread '$1 / $6')" "<= 0.8" \
  "VeltoLA / grep" "$(spread '$1 / $2')" "<= 0.4" \
  "VeltoLA / wc -l" "$(spread '$1 / $3')" "(none)" \
  "console to a file / null" "$(spread '$5 / $1')" "<= 1.25" \
  "whole / half log" "$(spread '$1 / $4')" "1.8 to 2.2" \
  "page and JSON / plain" "$(spread '$7 / $1')" "<= 1.1" \
  "half the days / plain" "$(spread '$8 / $1')" "<= 1.05" \
  "one day / plain" "$(spread '$11 / $1')" "< 1" \
  "history 10,000 / 1" "$(spread '$10 / $9')" "<= 1.1"
echo "VeltoLA peak RSS   $rss KiB (goal < 8192)"
