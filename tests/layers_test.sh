#!/usr/bin/env bash
# Checks that each layer of the code includes only its own headers and those
# of the layers below it, as CMake links them:
#   common/text, common/screen, common/process    (the bottom, each alone)
#   common/file       above those three
#   common/console    above common/file
#   analyzer/scan     above common/console
#   analyzer/reports  above analyzer/scan
#   analyzer/web      above analyzer/reports
#   analyzer          (the run) above analyzer/web
#   creator           above common/console
#
#   tests/layers_test.sh SOURCE_DIR
set -euo pipefail
cd "$1"
declare -A below=(
  [common/text]=""
  [common/screen]=""
  [common/process]=""
  [common/file]="common/text common/screen common/process"
  [common/console]="common/text common/screen common/process common/file"
  [analyzer/scan]="common/text common/screen common/process common/file common/console"
  [analyzer/reports]="common/text common/screen common/process common/file common/console analyzer/scan"
  [analyzer/web]="common/text common/screen common/process common/file common/console analyzer/scan analyzer/reports"
  [analyzer]="common/text common/screen common/process common/file common/console analyzer/scan analyzer/reports analyzer/web"
  [creator]="common/text common/screen common/process common/file common/console"
)
failures=0
checked=0
for layer in "${!below[@]}"; do
  for file in "$layer"/*.cc "$layer"/*.h; do
    [ -e "$file" ] || continue
    checked=$((checked + 1))
    while read -r header; do
      used=${header%/*}
      [ "$used" = "$layer" ] && continue
      [[ " ${below[$layer]} " == *" $used "* ]] && continue
      echo "layers test: $file includes $header, of a layer not below $layer"
      failures=$((failures + 1))
    done < <(sed -n 's/^#include "\([a-z_/]*\.h\)".*/\1/p' "$file")
  done
done
((checked > 50)) || { echo "layers test: only $checked files found"; exit 1; }
((failures == 0)) || exit 1
echo "layers test: passed, $checked files"
