#!/usr/bin/env bash
# Prints the path of the 64-bit Wine loader: wine64 or wine on the PATH, else
# where Debian's wine64 package put it (it adds nothing to the PATH).  Fails
# when there is none.
set -euo pipefail
for name in wine64 wine; do
  if command -v "$name" >/dev/null; then
    command -v "$name"
    exit 0
  fi
done
loader=$(dpkg -L wine64 2>/dev/null | grep -m1 '/wine64$' || true)
[ -n "$loader" ] && [ -x "$loader" ] || exit 1
echo "$loader"
