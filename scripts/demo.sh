#!/usr/bin/env bash
# Builds both programs and runs them on the bundled sample installation: the
# creator on its language file, then the analyzer on line 1.  The programs
# write code page 437; iconv shows their output on a UTF-8 terminal.
set -euo pipefail
cd "$(dirname "$0")/.."
line=${1:-1}

cmake -S . -B build-demo -G Ninja -DCMAKE_BUILD_TYPE=Release -DVELTO_TESTS=OFF >/dev/null
cmake --build build-demo >/dev/null

# Work on a copy, so that the sample stays as it is.
run=build-demo/sample-run
rm -rf "$run"
cp -r sample "$run"
cd "$run"
show() { iconv -f CP437 -t UTF-8; }

../VeltoLACFG Language.Txt | show
echo
../VeltoLA "$line" | show
echo "The reports are in $(pwd): Connects.Txt BBS.Txt Mail.Txt File.Txt Excemption.Txt"
