#!/usr/bin/env bash
# Writes the packages into build-package/out, each named with the project's
# version:
#   veltola_VERSION_ARCH.deb    both programs, their manual pages, the README
#                               and the sample installation (Debian)
#   VeltoLA-VERSION-windows.zip both .exe files, the README with CR LF line
#                               ends and the sample installation (needs
#                               g++-mingw-w64-x86-64-posix; skipped without)
# Needs cmake, ninja-build, g++ and dpkg-dev.
set -euo pipefail
cd "$(dirname "$0")/.."
root=$(pwd)
out=build-package/out
stage=build-package/stage
rm -rf "$out" "$stage"
mkdir -p "$out"

cmake -S . -B build-package/linux -G Ninja -DCMAKE_BUILD_TYPE=Release -DVELTO_TESTS=OFF >/dev/null
cmake --build build-package/linux >/dev/null
version=$(build-package/linux/VeltoLA --version | cut -d' ' -f2)
arch=$(dpkg --print-architecture)

# The Debian package, laid out as Debian lays out a program's files.
deb=$stage/deb
DESTDIR="$root/$deb" cmake --install build-package/linux --prefix /usr >/dev/null
gzip -9n "$deb"/usr/share/man/man1/*.1
doc=$deb/usr/share/doc/veltola
mkdir -p "$doc"
cp README.md "$doc/"
cp -r sample "$doc/sample"
mkdir -p "$stage/shlibs/debian" "$deb/DEBIAN"
echo "Source: veltola" > "$stage/shlibs/debian/control"
depends=$(cd "$stage/shlibs" && dpkg-shlibdeps -O -e"$root/$deb/usr/bin/VeltoLA" -e"$root/$deb/usr/bin/VeltoLACFG" 2>/dev/null |
          sed -n 's/^shlibs:Depends=//p')
cat > "$deb/DEBIAN/control" <<CONTROL
Package: veltola
Version: $version
Architecture: $arch
Maintainer: VeltoLA developers <veltola@localhost>
Depends: $depends
Section: utils
Priority: optional
Description: reports from the activity logs of a VeltoBASE system
 VeltoLACFG turns the VeltoBASE language file into the pattern file
 VeltoLA.Cfg; VeltoLA reads one telephone line's activity log with it and
 writes five code page 437 reports: connect rates, BBS and mail transfer
 totals, the files transferred and logged exceptions.
CONTROL
(cd "$deb" && find usr -type f -exec md5sum {} + | sort -k2) > "$deb/DEBIAN/md5sums"
dpkg-deb --build --root-owner-group "$deb" "$out/veltola_${version}_${arch}.deb" >/dev/null
echo "wrote $out/veltola_${version}_${arch}.deb"

# The Windows archive: one folder with everything in it.
if ! command -v x86_64-w64-mingw32-g++-posix >/dev/null; then
  echo "Windows .zip skipped: no MinGW-w64 (g++-mingw-w64-x86-64-posix)"
  exit 0
fi
scripts/build-windows.sh >/dev/null
name=VeltoLA-$version-windows
zip=$stage/zip/$name
mkdir -p "$zip"
cp build-windows/VeltoLA.exe build-windows/VeltoLACFG.exe "$zip/"
sed 's/$/\r/' README.md > "$zip/README.txt"
cp -r sample "$zip/sample"
(cd "$stage/zip" && cmake -E tar cf "$root/$out/$name.zip" --format=zip "$name")
echo "wrote $out/$name.zip"
