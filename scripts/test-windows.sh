#!/usr/bin/env bash
# Cross-builds the Windows programs and runs the end-to-end tests with them
# under Wine, on a drive letter mapped to each test's temporary drive.  Needs
# g++-mingw-w64-x86-64-posix and wine64, and the native test build of
# scripts/test.sh (build/).
set -euo pipefail
cd "$(dirname "$0")/.."
root=$(pwd)
scripts/build-windows.sh >/dev/null

wine=$(scripts/find-wine.sh)
wineserver=$(dirname "$wine")/wineserver
command -v "$wineserver" >/dev/null || wineserver=wineserver
# A prefix of this run's own, removed at the end, unless one is given.
scratch=""
if [ -z "${WINEPREFIX:-}" ]; then
  scratch=$(mktemp -d)
  export WINEPREFIX=$scratch/wine
fi
export WINEDEBUG=-all
export HOME=${HOME:-$WINEPREFIX}
cleanup() {
  "$wineserver" -k 2>/dev/null || true
  [ -z "$scratch" ] || rm -rf "$scratch"
}
trap cleanup EXIT
# One server for the whole run, started before the prefix is made: a server
# that stops after a pause between tests could be stopping just as the next
# test starts a program, and the wine processes that the prefix keeps running
# are then started here, away from any test's output.
mkdir -p "$WINEPREFIX"
"$wineserver" -p
"$wine" wineboot -i >/dev/null 2>&1

export VELTO_WINE=$wine
export VELTO_WINE_DRIVE=$WINEPREFIX/dosdevices/v:
export VELTO_LA_EXE=$root/build-windows/VeltoLA.exe
export VELTO_LACFG_EXE=$root/build-windows/VeltoLACFG.exe
cmake --build build --target e2e_tests reports_e2e_tests hostile_e2e_tests race_e2e_tests history_e2e_tests \
  resolver_e2e_tests >/dev/null
# Each suite ends with a count of what passed and what was skipped (the
# POSIX host's cases); all it printed is shown only when it fails.
status=0
for suite in e2e_tests reports_e2e_tests hostile_e2e_tests race_e2e_tests history_e2e_tests resolver_e2e_tests; do
  if output=$(build/tests/$suite --gtest_brief=1 2>&1); then
    passed=$(sed -n 's/^\[  PASSED  \] \([0-9]*\) tests\?\.$/\1/p' <<< "$output")
    skipped=$(sed -n 's/^\[  SKIPPED \] \([0-9]*\) tests\?[.,].*/\1/p' <<< "$output")
    echo "$suite under Wine: ${passed:-0} passed, ${skipped:-0} skipped"
  else
    echo "$output"
    echo "$suite under Wine: FAILED"
    status=1
  fi
done
# The zip's README.txt recipe for Wine, pasted as it stands there, in a
# folder laid out as the zip unpacks.
unpacked=$(mktemp -d)
cp "$root/build-windows/VeltoLA.exe" "$root/build-windows/VeltoLACFG.exe" "$unpacked/"
cp -r "$root/sample" "$unpacked/sample"
sed -n '/^From a Unix shell in the folder where you unpacked this archive:$/,/^The programs are named/p' \
  packaging/windows/README.txt | sed -n 's/^  //p' > "$unpacked/recipe.sh"
if [ ! -s "$unpacked/recipe.sh" ]; then
  echo "README.txt recipe under Wine: no recipe found in packaging/windows/README.txt"
  status=1
elif ! (cd "$unpacked" && PATH=/usr/bin:/bin bash -e recipe.sh > recipe.out 2>&1) ||
     ! grep -q CONNECTS-SUMMARY "$unpacked/sample/Connects.Txt" 2>/dev/null; then
  cat "$unpacked/recipe.out" 2>/dev/null || true
  echo "README.txt recipe under Wine: FAILED"
  status=1
else
  echo "README.txt recipe under Wine: passed"
fi
rm -rf "$unpacked"
# The nightly job of the zip's README.txt, for Task Scheduler.
tests/windows_nightly_test.sh || status=1
exit $status
