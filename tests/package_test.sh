#!/usr/bin/env bash
# Checks what scripts/package.sh packed: the Debian package's control fields
# and file list, its programs (taken out into a scratch folder, not
# installed) run on the sample installation with the same output and reports
# as the build tree's, its manual pages rendered without warnings, and the
# Windows archive's file list.
#
#   tests/package_test.sh BUILD_DIR    (the build tree to compare with)
set -euo pipefail
cd "$(dirname "$0")/.."
build=$1
out=build-package/out
version=$("$build/VeltoLA" --version | cut -d' ' -f2)
arch=$(dpkg --print-architecture)
deb=$out/veltola_${version}_${arch}.deb
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
failures=0
fail() { echo "package test: $*"; failures=$((failures + 1)); }

[ -f "$deb" ] || { echo "package test: no $deb"; exit 1; }
for field in Package:veltola Version:$version Architecture:$arch; do
  [ "$(dpkg-deb -f "$deb" "${field%%:*}")" = "${field#*:}" ] || fail "control field ${field%%:*} is not ${field#*:}"
done
dpkg-deb -f "$deb" Depends | grep -q libc6 || fail "Depends names no libc6"

expected_files="./usr/bin/VeltoLA
./usr/bin/VeltoLACFG
./usr/share/doc/veltola/README.md
./usr/share/doc/veltola/changelog.gz
./usr/share/doc/veltola/copyright
./usr/share/doc/veltola/doc/sample-page.png
./usr/share/doc/veltola/history.schema.json
./usr/share/doc/veltola/run.schema.json
./usr/share/doc/veltola/sample/Language.Txt
./usr/share/doc/veltola/sample/Velto/LogFiles/Line1.Log
./usr/share/doc/veltola/sample/Velto/LogFiles/Line2.Log
./usr/share/doc/veltola/sample/Velto/LogFiles/Line3.Log
./usr/share/man/man1/VeltoLA.1.gz
./usr/share/man/man1/VeltoLACFG.1.gz"
files=$(dpkg-deb -c "$deb" | awk '$1 !~ /^d/ {print $6}' | sort)
[ "$files" = "$expected_files" ] || fail "file list differs:"$'\n'"$files"

# The packed programs against the build tree's, on two copies of the sample.
dpkg-deb -x "$deb" "$scratch/root"
for program in VeltoLA VeltoLACFG; do
  readelf -S "$scratch/root/usr/bin/$program" | grep -q -E '\.symtab|\.debug|\.comment' && fail "$program is not stripped"
done
zcat "$scratch/root/usr/share/doc/veltola/changelog.gz" | head -1 | grep -q "^veltola ($version) " ||
  fail "the changelog's first entry is not version $version"
grep -q '^Format: https://www.debian.org/doc/packaging-manuals/copyright-format/1.0/' \
  "$scratch/root/usr/share/doc/veltola/copyright" || fail "the copyright file is not machine-readable"
# Debian's conventions: no error but the placeholder maintainer's mail host
# (when DEBEMAIL names none), and no warning.
if command -v lintian >/dev/null; then
  findings=$(lintian "$deb" 2>/dev/null | grep -v -E '^E: veltola: bogus-mail-host(-in-debian-changelog)? .*veltola@localhost' || true)
  [ -z "$findings" ] || fail "lintian reports:"$'\n'"$findings"
else
  fail "lintian is not installed"
fi
run_sample() {  # BIN_DIR RUN_DIR
  cp -r sample "$2"
  # The programs get the environment the test names, not the caller's.
  (cd "$2" && env -i PATH=/usr/bin:/bin "$1/VeltoLACFG" Language.Txt > creator.out 2>&1; echo "status $?" >> creator.out
   for line in 1 2 3; do
     env -i PATH=/usr/bin:/bin "$1/VeltoLA" $line > analyzer$line.out 2>&1; echo "status $?" >> analyzer$line.out
     mkdir reports$line && cp ./*.Txt reports$line/
   done)
}
run_sample "$scratch/root/usr/bin" "$scratch/packed"
run_sample "$(cd "$build" && pwd)" "$scratch/built"
diff -r "$scratch/packed" "$scratch/built" >/dev/null || fail "the packed programs' runs differ from the build tree's"
grep -q "status 0" "$scratch/packed/analyzer1.out" || fail "the packed VeltoLA did not complete"

for page in "$scratch"/root/usr/share/man/man1/*.gz; do
  warnings=$(zcat "$page" | groff -ww -man -Tutf8 -z 2>&1)
  [ -z "$warnings" ] || fail "$(basename "$page") renders with warnings: $warnings"
done

zip=$out/VeltoLA-$version-windows.zip
if command -v x86_64-w64-mingw32-g++-posix >/dev/null; then
  expected_entries="VeltoLA-$version-windows/LICENSE.txt
VeltoLA-$version-windows/README.txt
VeltoLA-$version-windows/VeltoLA.exe
VeltoLA-$version-windows/VeltoLACFG.exe
VeltoLA-$version-windows/nightly.bat
VeltoLA-$version-windows/sample/Language.Txt
VeltoLA-$version-windows/sample/Velto/LogFiles/Line1.Log
VeltoLA-$version-windows/sample/Velto/LogFiles/Line2.Log
VeltoLA-$version-windows/sample/Velto/LogFiles/Line3.Log
VeltoLA-$version-windows/try-sample.bat"
  entries=$(cmake -E tar tf "$zip" | grep -v '/$' | sort)
  [ "$entries" = "$expected_entries" ] || fail "archive entries differ:"$'\n'"$entries"
  mkdir "$scratch/zip"
  zip_path=$(cd "$(dirname "$zip")" && pwd)/$(basename "$zip")
  (cd "$scratch/zip" && cmake -E tar xf "$zip_path")
  unpacked=$scratch/zip/VeltoLA-$version-windows
  for text in README.txt try-sample.bat nightly.bat LICENSE.txt; do
    # Every line of a Windows text ends with CR LF.
    if grep -q -v $'\r$' "$unpacked/$text"; then fail "$text has a line without CR LF"; fi
  done
  for program in VeltoLA VeltoLACFG; do
    x86_64-w64-mingw32-objdump -h "$unpacked/$program.exe" | grep -q '\.debug' && fail "$program.exe is not stripped"
  done
else
  fail "no MinGW-w64 (g++-mingw-w64-x86-64-posix): the Windows .zip was not built"
fi

if ((failures)); then
  echo "package test: $failures failed"
  exit 1
fi
echo "package test: passed"
