#!/usr/bin/env bash
# Peak resident memory of VeltoLA on generated logs of 10 MB and 1 GB (and
# on the 1 GB log with the web page and the JSON asked for, then with a
# history of 10,000 entries too), on a log of the
# sample's shape (its line 1 repeated to 200 MB) with the page, the JSON and
# a history of 10,000 entries, on one line of 100 MB, on 6,000 transfers of
# long names with the page, the JSON and a history of 10,000 entries, and
# with --all over 17 lines.  Needs GNU time (/usr/bin/time) and about 1.2 GB of
# space in a scratch directory made under the directory given (default /tmp).
set -euo pipefail
cd "$(dirname "$0")/.."
cmake -S . -B build-bench -G Ninja -DCMAKE_BUILD_TYPE=Release -DVELTO_LTO=ON -DVELTO_TESTS=OFF -DVELTO_BENCH=ON >/dev/null
cmake --build build-bench --target VeltoLA VeltoLACFG generate_log >/dev/null
root=$(pwd)
scratch=$(mktemp -d "${1:-/tmp}/velto-memory-XXXXXX")
trap 'rm -rf "$scratch"' EXIT
mkdir -p "$scratch/Velto/LogFiles"
(cd "$scratch" && "$root/build-bench/VeltoLACFG" "$root/sample/Language.Txt" >/dev/null)

logs="$scratch/Velto/LogFiles"
"$root/build-bench/bench/generate_log" 10000000 1 > "$logs/Line1.Log"
"$root/build-bench/bench/generate_log" 1000000000 2 > "$logs/Line2.Log"
{ printf '12/22/96 04:48:32 '; head -c 100000000 /dev/zero | tr '\0' 'x'; printf '\r\n'; } > "$logs/Line3.Log"
# 6,000 mail transfers, each of a name longer than the tables keep.
{
  printf '12/01/96 10:00:00 Public mail session with 1:2/3\r\n'
  for i in $(seq 1 6000); do
    printf '12/01/96 10:00:00 %05d-a-name-far-longer-than-the-39-characters-kept.zip 5 bytes apx.\r\n' "$i"
    printf '12/01/96 10:00:01 FIN: 123456 bytes 1 min 2 sec\r\n'
  done
} > "$logs/Line4.Log"
(cd "$scratch" && "$root/build-bench/VeltoLA" --history one.jsonl 4 >/dev/null)
for i in $(seq 1 10000); do cat "$scratch/one.jsonl"; done > "$scratch/history.jsonl"
# The sample's shape, as line 17 (which --all leaves out).
one=$(stat -c %s sample/Velto/LogFiles/Line1.Log)
for _ in $(seq $((200000000 / one))); do cat sample/Velto/LogFiles/Line1.Log; done > "$logs/Line17.Log"
# Lines 5 to 16 beside them, for --all.
for line in 0 $(seq 5 16); do "$root/build-bench/bench/generate_log" 2000000 "$line" > "$logs/Line$line.Log"; done

printf '%-40s %12s %10s\n' "log" "bytes" "peak RSS"
for run in 1 2 2-web 2-history 17-history 3 4-history all; do
  line=${run%-*}
  options=()
  case $run in
    1) what="generated, 10 MB";;
    2) what="generated, 1 GB";;
    2-web) what="the same, --html --json"; options=(--html page.html --json run.json);;
    2-history) what="the same, web, history of 10,000"; cp "$scratch/history.jsonl" "$scratch/history2.jsonl"
               options=(--html page.html --json run.json --history history2.jsonl);;
    17-history) what="the sample's shape, web, history of 10,000";
                options=(--html page.html --json run.json --history history.jsonl);;
    3) what="one line of 100 MB";;
    4-history) what="6,000 long names, web, history of 10,000";
               options=(--html page.html --json run.json --history history.jsonl);;
    all) what="--all of 17 lines, web, history"; line=--all
         options=(--html page.html --json run.json --history all.jsonl);;
  esac
  kib=$(cd "$scratch" && /usr/bin/time -f '%M' "$root/build-bench/VeltoLA" "${options[@]}" $line 2>&1 >/dev/null | tail -1)
  if [ "$line" = --all ]; then
    bytes=$(cat "$logs"/Line*.Log | wc -c)
  else
    bytes=$(stat -c %s "$logs/Line$line.Log")
  fi
  printf '%-40s %12s %7s KiB\n' "$what" "$bytes" "$kib"
done
