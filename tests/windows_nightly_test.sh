#!/usr/bin/env bash
# Runs packaging/windows/nightly.bat under Wine as Task Scheduler would, with
# only its three folders set, on a copy of the sample installation on a
# drive letter, on the nights after 1996-12-25 and 1996-12-26 (the clock
# fixed by faketime): quiet, the five reports of the day before archived
# under its date and each day's its own, the history a run longer each
# night; a night without logs ends with VeltoLA's status and archives
# nothing.  Needs the Windows programs (build-windows/) and Wine.
#
#   tests/windows_nightly_test.sh   (from scripts/test-windows.sh, which sets WINEPREFIX)
set -euo pipefail
cd "$(dirname "$0")/.."
root=$(pwd)
wine=$(scripts/find-wine.sh)
scratch=$(mktemp -d)
trap 'rm -f "$WINEPREFIX/dosdevices/n:"; rm -rf "$scratch"' EXIT
failures=0
fail() { echo "Windows nightly test: $*"; failures=$((failures + 1)); }

drive=$scratch/drive
cp -r sample "$drive"
mkdir "$drive/Reports"
(cd "$drive/Reports" && "$root/build/VeltoLACFG" ../Language.Txt >/dev/null)
winroot=$(echo "$root" | sed 's|/|\\\\|g')  # each / a \, doubled for sed
sed -e "s|^set \"PROGRAMS=.*|set \"PROGRAMS=Z:${winroot}\\\\build-windows\"|" -e 's|^set "REPORTS=.*|set "REPORTS=N:\\Reports"|' \
    -e 's|^set "WWW=.*|set "WWW=N:\\www"|' -e 's/$/\r/' packaging/windows/nightly.bat > "$drive/nightly.bat"
grep -q 'PROGRAMS=Z:' "$drive/nightly.bat" || { echo "Windows nightly test: the .bat has no PROGRAMS= line"; exit 1; }
ln -sfn "$drive" "$WINEPREFIX/dosdevices/n:"

night() { faketime "$1 02:30:00" "$wine" cmd /c 'N:\nightly.bat' > "$scratch/out" 2>&1; }
archive=$drive/Reports/archive
for today in 1996-12-26 1996-12-27; do
  night "$today" || fail "the night of $today ended with status $?: $(cat "$scratch/out")"
  [ ! -s "$scratch/out" ] || fail "the night of $today said something: $(cat "$scratch/out")"
done
[ "$(ls "$archive" | wc -l)" -eq 10 ] || fail "the nights archived $(ls "$archive" | wc -l) reports, not 10"
[ "$(wc -l < "$drive/Reports/history.jsonl")" -eq 2 ] || fail "the history holds $(wc -l < "$drive/Reports/history.jsonl") runs, not 2"
grep -q CONNECTS-SUMMARY "$archive/1996-12-25-Connects.Txt" 2>/dev/null || fail "no Connects report of 1996-12-25"
cmp -s "$archive/1996-12-25-Connects.Txt" "$archive/1996-12-26-Connects.Txt" && fail "the two days' reports are the same"
grep -q '"until": "1996-12-26"' "$drive/www/run.json" || fail "the published JSON is not of 1996-12-26"

rm "$drive/Velto/LogFiles/"*.Log
night 1996-12-28 && fail "a night without its logs ended with status 0"
grep -q 'VeltoLA --all ended with status 101' "$scratch/out" || fail "the failed night did not give its status: $(cat "$scratch/out")"
[ ! -e "$archive/1996-12-27-Connects.Txt" ] || fail "the failed night archived reports"

((failures == 0)) || exit 1
echo "Windows nightly .bat under Wine: passed"
