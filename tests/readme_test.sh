#!/usr/bin/env bash
# Runs the README's nightly script as it stands there, with only its drive
# and the programs' directory changed, on a copy of the sample installation,
# under cron's PATH: quiet on success with the five reports archived, and
# on a failure the status and the message on standard error, nothing
# archived.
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

script=$scratch/nightly-line1.sh
sed -n '/^    #!\/bin\/sh$/,/^$/p' "$readme" | sed 's/^    //' > "$script"
grep -q '^drive=/srv/velto ' "$script" && grep -q '^bin=/usr/bin ' "$script" ||
  { echo "README test: the nightly script has no drive= and bin= line"; exit 1; }
sed -i "s|^drive=/srv/velto |drive=$scratch/drive |; s|^bin=/usr/bin |bin=$programs |" "$script"
grep -q -x '    chmod +x /srv/velto/nightly-line1.sh' "$readme" || fail "the README does not make the script executable"
grep -q -x '    30 2 \* \* \* /srv/velto/nightly-line1.sh' "$readme" || fail "the README has no crontab line"
chmod +x "$script"
cp -r "$sample" "$scratch/drive"

nightly() { (cd / && env -i PATH=/usr/bin:/bin "$script" > "$scratch/out" 2> "$scratch/err"); }
archive=$scratch/drive/reports/line1/archive
if ! nightly; then fail "the first night failed: $(cat "$scratch/err")"; fi
[ ! -s "$scratch/out" ] && [ ! -s "$scratch/err" ] || fail "the first night said something: $(cat "$scratch/out" "$scratch/err")"
[ "$(ls "$archive" | wc -l)" -eq 5 ] || fail "the first night archived $(ls "$archive" | wc -l) reports, not 5"
grep -q CONNECTS-SUMMARY "$archive/$(date +%F)-Connects.Txt" 2>/dev/null || fail "no Connects report archived under today's date"
cmp -s "$archive/$(date +%F)-Mail.Txt" "$scratch/drive/reports/line1/Mail.Txt" || fail "the archived Mail report is not the report"

rm "$scratch/drive/Velto/LogFiles/Line1.Log"
rm "$archive"/*
if nightly; then fail "a night without its log ended with status 0"; fi
grep -q -F '***ERROR: Cannot open \Velto\LogFiles\Line1.Log for read!***' "$scratch/err" || fail "the failed night did not show the analyzer's message"
grep -q -F 'VeltoLA 1 ended with status 101' "$scratch/err" || fail "the failed night did not give its status"
[ -z "$(ls "$archive")" ] || fail "the failed night archived reports"

((failures == 0)) || exit 1
echo "README test: passed"
