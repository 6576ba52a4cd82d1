#!/usr/bin/env bash
# Runs the README's nightly script as it stands there, with only its drive,
# the programs' directory and the web folder changed, on a copy of the
# sample installation, under cron's PATH: quiet on success, the five
# reports archived, the history a run longer each night and the page with
# its trends from the second; on a failure the status and the message on
# standard error, nothing archived.
#
#   tests/readme_test.sh PROGRAM_DIR SAMPLE_DIR README
set -euo pipefail
programs=$1
sample=$2
readme=$3
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
failures=0
fail() { echo "README test: $*"; failures=$((failures + 1)); }

script=$scratch/nightly.sh
sed -n '/^    #!\/bin\/sh$/,/^$/p' "$readme" | sed 's/^    //' > "$script"
grep -q '^drive=/srv/velto ' "$script" && grep -q '^bin=/usr/bin ' "$script" && grep -q '^www=/var/www/board ' "$script" ||
  { echo "README test: the nightly script has no drive=, bin= and www= line"; exit 1; }
sed -i "s|^drive=/srv/velto |drive=$scratch/drive |; s|^bin=/usr/bin |bin=$programs |; s|^www=/var/www/board |www=$scratch/www |" "$script"
grep -q -x '    chmod +x /srv/velto/nightly.sh' "$readme" || fail "the README does not make the script executable"
grep -q -x '    30 2 \* \* \* /srv/velto/nightly.sh' "$readme" || fail "the README has no crontab line"
chmod +x "$script"
cp -r "$sample" "$scratch/drive"

nightly() { (cd / && env -i PATH=/usr/bin:/bin "$script" > "$scratch/out" 2> "$scratch/err"); }
reports=$scratch/drive/reports/all
archive=$reports/archive
for night in 1 2; do
  if ! nightly; then fail "night $night failed: $(cat "$scratch/err")"; fi
  [ ! -s "$scratch/out" ] && [ ! -s "$scratch/err" ] || fail "night $night said something: $(cat "$scratch/out" "$scratch/err")"
  [ "$(wc -l < "$reports/history.jsonl")" -eq "$night" ] || fail "after night $night the history holds $(wc -l < "$reports/history.jsonl") runs"
done
[ "$(ls "$archive" | wc -l)" -eq 5 ] || fail "the nights archived $(ls "$archive" | wc -l) reports, not 5"
grep -q CONNECTS-SUMMARY "$archive/$(date +%F)-Connects.Txt" 2>/dev/null || fail "no Connects report archived under today's date"
cmp -s "$archive/$(date +%F)-Mail.Txt" "$reports/Mail.Txt" || fail "the archived Mail report is not the report"
grep -q '"lines": \["1", "2", "3"\]' "$scratch/www/run.json" || fail "the published JSON is not of the sample's three lines"
grep -q 'id="trends"' "$scratch/www/index.html" || fail "the second night's page draws no trends"

rm "$scratch/drive/Velto/LogFiles/"*.Log
rm "$archive"/*
if nightly; then fail "a night without its logs ended with status 0"; fi
grep -q -F '***ERROR: No line log found in \Velto\LogFiles!***' "$scratch/err" || fail "the failed night did not show the analyzer's message"
grep -q -F 'VeltoLA --all ended with status 101' "$scratch/err" || fail "the failed night did not give its status"
[ -z "$(ls "$archive")" ] || fail "the failed night archived reports"

((failures == 0)) || exit 1
echo "README test: passed"
