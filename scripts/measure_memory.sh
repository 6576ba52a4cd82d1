#!/usr/bin/env bash
# Peak resident memory of VeltoLA on generated logs of 10 MB and 1 GB (and
# on the 1 GB log with the web page and the JSON asked for) and on one line
# of 100 MB.  Needs GNU time (/usr/bin/time) and about 1.2 GB of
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

printf '%-28s %12s %10s\n' "log" "bytes" "peak RSS"
for run in 1 2 2-web 3; do
  line=${run%-web}
  options=()
  [ "$run" = "$line" ] || options=(--html page.html --json run.json)
  case $run in
    1) what="generated, 10 MB";;
    2) what="generated, 1 GB";;
    2-web) what="the same, --html --json";;
    3) what="one line of 100 MB";;
  esac
  kib=$(cd "$scratch" && /usr/bin/time -f '%M' "$root/build-bench/VeltoLA" "${options[@]}" $line 2>&1 >/dev/null | tail -1)
  printf '%-28s %12s %7s KiB\n' "$what" "$(stat -c %s "$logs/Line$line.Log")" "$kib"
done
