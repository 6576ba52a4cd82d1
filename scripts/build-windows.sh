#!/usr/bin/env bash
# Cross-builds VeltoLA.exe and VeltoLACFG.exe for 64-bit Windows, statically
# linked, into build-windows/.  Needs Debian's g++-mingw-w64-x86-64-posix.
set -euo pipefail
cd "$(dirname "$0")/.."
# The toolchain is chosen once, when the tree is first configured; CMake
# keeps it, and warns of a toolchain file given again.
toolchain=()
[ -f build-windows/CMakeCache.txt ] || toolchain=(-DCMAKE_TOOLCHAIN_FILE=cmake/mingw-w64-x86_64.cmake)
cmake -S . -B build-windows -G Ninja -DCMAKE_BUILD_TYPE=Release -DVELTO_LTO=ON -DVELTO_TESTS=OFF -DVELTO_WERROR=ON \
  "${toolchain[@]}" >/dev/null
cmake --build build-windows --target VeltoLA VeltoLACFG
