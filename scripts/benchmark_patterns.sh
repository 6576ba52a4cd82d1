#!/usr/bin/env bash
# Times VeltoLA with other pattern files against the sample's, on one
# generated log in the page cache, its console to /dev/null.
#
#   scripts/benchmark_patterns.sh [MEGABYTES] [RUNS]      (defaults: 300 and 11)
#
# Each case changes the sample's pattern file (line 13 unless said): a rare
# text of 1 byte, one of 2 bytes, a text that every line holds, an empty
# text, a text of 999 bytes (as the last line, where its length fails no
# later line), the 14 lines and the two fixed texts sharing one prefix, and
# every line starting with bytes of 0x80 and above.  The rounds run the
# sample's and the case's in turn, pinned to one processor; printed are the
# median of the rounds' ratios with their range, and the bytes of console
# text each case makes.
set -euo pipefail
cd "$(dirname "$0")/.."
megabytes=${1:-300}
runs=${2:-11}
root=$(pwd)
cmake -S . -B build-bench -G Ninja -DCMAKE_BUILD_TYPE=Release -DVELTO_LTO=ON -DVELTO_TESTS=OFF -DVELTO_BENCH=ON >/dev/null
cmake --build build-bench --target VeltoLA VeltoLACFG generate_log >/dev/null
velto_la=${VELTO_LA:-$root/build-bench/VeltoLA}

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
mkdir -p "$work/Velto/LogFiles" "$work/sample"
"$root/build-bench/bench/generate_log" $((megabytes * 1000000)) 1 > "$work/Velto/LogFiles/Line1.Log"
cat "$work/Velto/LogFiles/Line1.Log" > /dev/null  # into the page cache
(cd "$work/sample" && "$root/build-bench/VeltoLACFG" "$root/sample/Language.Txt" >/dev/null)
sample=$work/sample/VeltoLA.Cfg

# A case: its name and an awk program that turns the sample's lines (CR
# stripped) into the case's.
make_case() {
  mkdir -p "$work/$1"
  tr -d '\r' < "$sample" | awk "$2" | sed 's/$/\r/' > "$work/$1/VeltoLA.Cfg"
}
make_case rare-1-byte 'NR == 13 { print "@"; next } { print }'
make_case rare-2-bytes 'NR == 13 { print "zq"; next } { print }'
make_case in-every-line 'NR == 13 { print "/"; next } { print }'
make_case empty 'NR == 13 { print ""; next } { print }'
make_case 999-bytes 'NR == 14 { s = ""; for (i = 0; i < 999; ++i) s = s sprintf("%c", 97 + i % 26); print s; next } { print }'
make_case shared-prefix '{ printf "++++++++++++ Logged Exception In %02d\n", NR }'
make_case high-bytes '{ printf "\xDA\xC4\x8E %s\n", $0 }'

cpu=$(taskset -cp $$ 2>/dev/null | sed 's/.*: //; s/.*[,-]//' || true)
pin=()
if [ -n "$cpu" ]; then pin=(taskset -c "$cpu"); fi
nanoseconds() {  # DIR: one run of VeltoLA 1 there
  local start end
  start=$(date +%s%N)
  (cd "$work/$1" && "${pin[@]}" "$velto_la" 1 > /dev/null)
  end=$(date +%s%N)
  echo "$(( end - start ))"
}
printf '%-16s %-32s %s\n' "case" "time / the sample's" "console bytes"
printf '%-16s %-32s %s\n' "sample" "1" "$(cd "$work/sample" && "$velto_la" 1 | wc -c)"
for case in rare-1-byte rare-2-bytes in-every-line empty 999-bytes shared-prefix high-bytes; do
  ln -s "$work/Velto" "$work/$case/Velto"
  for _ in $(seq "$runs"); do
    echo "$(nanoseconds sample) $(nanoseconds "$case")"
  done | awk '{ print $2 / $1 }' | sort -g |
    awk '{ v[NR] = $1 } END { printf "%.2f (rounds %.2f to %.2f)", v[int((NR + 1) / 2)], v[1], v[NR] }' > "$work/ratio"
  printf '%-16s %-32s %s\n' "$case" "$(cat "$work/ratio")" "$(cd "$work/$case" && "$velto_la" 1 | wc -c)"
done
