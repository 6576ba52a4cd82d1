#!/usr/bin/env bash
# Builds both programs and runs them on the bundled sample installation: the
# creator on its language file, then the analyzer on line 1 (or the line
# given).  On a Debian machine it first installs the compiler, CMake and
# Ninja where they are missing (as root), or says how.  On a UTF-8 terminal
# the programs show their code page 437 boxes as UTF-8 themselves.
set -euo pipefail
cd "$(dirname "$0")/.."
source scripts/setup.sh
line=${1:-1}
ensure_packages demo

cmake -S . -B build-demo -G Ninja -DCMAKE_BUILD_TYPE=Release -DVELTO_LTO=ON -DVELTO_TESTS=OFF >/dev/null
cmake --build build-demo >/dev/null

# Work on a copy, so that the sample stays as it is.
run=build-demo/sample-run
rm -rf "$run"
cp -r sample "$run"
cd "$run"
../VeltoLACFG Language.Txt
echo
../VeltoLA "$line"
echo "The reports are in $(pwd): Connects.Txt BBS.Txt Mail.Txt File.Txt Excemption.Txt"
