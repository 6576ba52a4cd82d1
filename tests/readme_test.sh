#!/usr/bin/env bash
# Runs the README's nightly script as it stands there, with only its drive,
# the programs' directory and the web folder changed, on a copy of the
# sample installation, under cron's PATH, on the nights after 1996-12-25,
# 1996-12-26 and 1996-12-27 (the clock fixed by faketime): quiet on success,
# the five reports of the day before archived under its date and each day's
# its own, the history a day longer each night and the page with its trends
# from the second; on a failure the status and the message on standard
# error, nothing archived.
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

# The script run as cron runs it, at 02:30 of the day given.  (faketime
# preloads its library: a sanitizer build is told to let it come first.)
nightly() {
  (cd / && env -i PATH=/usr/bin:/bin ASAN_OPTIONS=verify_asan_link_order=0:detect_leaks=0 \
     faketime "$1 02:30:00" "$script" > "$scratch/out" 2> "$scratch/err")
}
reports=$scratch/drive/reports/all
archive=$reports/archive
night=0
for today in 1996-12-26 1996-12-27 1996-12-28; do
  night=$((night + 1))
  if ! nightly "$today"; then fail "night $night failed: $(cat "$scratch/err")"; fi
  [ ! -s "$scratch/out" ] && [ ! -s "$scratch/err" ] || fail "night $night said something: $(cat "$scratch/out" "$scratch/err")"
  [ "$(wc -l < "$reports/history.jsonl")" -eq "$night" ] || fail "after night $night the history holds $(wc -l < "$reports/history.jsonl") runs"
done
[ "$(ls "$archive" | wc -l)" -eq 15 ] || fail "the nights archived $(ls "$archive" | wc -l) reports, not 15"
grep -q CONNECTS-SUMMARY "$archive/1996-12-25-Connects.Txt" 2>/dev/null || fail "no Connects report archived under the day before"
cmp -s "$archive/1996-12-27-Mail.Txt" "$reports/Mail.Txt" || fail "the archived Mail report is not the report"
for pair in "25 26" "26 27" "25 27"; do
  read -r a b <<< "$pair"
  cmp -s "$archive/1996-12-$a-Connects.Txt" "$archive/1996-12-$b-Connects.Txt" &&
    fail "the reports of 1996-12-$a and 1996-12-$b are the same: the nights did not report their own day"
done
grep -q '"lines": \["1", "2", "3"\]' "$scratch/www/run.json" || fail "the published JSON is not of the sample's three lines"
grep -q '"until": "1996-12-27"' "$scratch/www/run.json" || fail "the published JSON is not of the day before"
grep -q 'id="trends"' "$scratch/www/index.html" || fail "the second night's page draws no trends"
grep -q '1996-12-25: [1-9][0-9]*; 1996-12-26: [1-9][0-9]*; 1996-12-27: [1-9][0-9]*<' "$scratch/www/index.html" ||
  fail "the trends do not show three days of connects"

rm "$scratch/drive/Velto/LogFiles/"*.Log
rm "$archive"/*
if nightly 1996-12-31; then fail "a night without its logs ended with status 0"; fi
grep -q -F '***ERROR: No line log found in \Velto\LogFiles!***' "$scratch/err" || fail "the failed night did not show the analyzer's message"
grep -q -F 'VeltoLA --all ended with status 101' "$scratch/err" || fail "the failed night did not give its status"
[ -z "$(ls "$archive")" ] || fail "the failed night archived reports"

((failures == 0)) || exit 1
echo "README test: passed"
