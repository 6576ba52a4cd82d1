#!/usr/bin/env bash
# Writes the packages into build-package/out, each named with the project's
# version:
#   veltola_VERSION_ARCH.deb    both programs, their manual pages, the README
#                               and the sample installation (Debian)
#   VeltoLA-VERSION-windows.zip both .exe files, stripped, a README.txt and
#                               try-sample.bat for a command prompt, a
#                               nightly.bat for Task Scheduler, the
#                               licence and the sample installation (needs
#                               g++-mingw-w64-x86-64-posix; skipped without)
# Needs cmake, ninja-build, g++ and dpkg-dev.  The package's maintainer is
# taken from DEBFULLNAME and DEBEMAIL when they are set.
set -euo pipefail
cd "$(dirname "$0")/.."
root=$(pwd)
out=build-package/out
stage=build-package/stage
rm -rf "$out" "$stage"
mkdir -p "$out"

# Built with the distribution's hardening flags (fortify, stack protector,
# relro, bindnow, PIE).
export DEB_BUILD_MAINT_OPTIONS=hardening=+all
cmake -S . -B build-package/linux -G Ninja -DCMAKE_BUILD_TYPE=Release -DVELTO_LTO=ON -DVELTO_TESTS=OFF \
  -DCMAKE_CXX_FLAGS="$(dpkg-buildflags --get CPPFLAGS) $(dpkg-buildflags --get CXXFLAGS)" \
  -DCMAKE_EXE_LINKER_FLAGS="$(dpkg-buildflags --get LDFLAGS)" >/dev/null
cmake --build build-package/linux >/dev/null
version=$(build-package/linux/VeltoLA --version | cut -d' ' -f2)
arch=$(dpkg --print-architecture)

# The Debian package, laid out as Debian lays out a program's files.
deb=$stage/deb
DESTDIR="$root/$deb" cmake --install build-package/linux --prefix /usr >/dev/null
# Stripped as Debian's own packages are.
strip --remove-section=.comment --remove-section=.note --strip-unneeded "$deb"/usr/bin/VeltoLA "$deb"/usr/bin/VeltoLACFG
gzip -9n "$deb"/usr/share/man/man1/*.1
# The README, the schemas and the README's picture are installed there.
doc=$deb/usr/share/doc/veltola
cp packaging/debian/copyright "$doc/copyright"
cp -r sample "$doc/sample"
if [ -z "${DEBFULLNAME:-}" ] || [ -z "${DEBEMAIL:-}" ]; then
  echo "package.sh: DEBFULLNAME and DEBEMAIL are not both set: the package's maintainer is" \
       "'VeltoLA developers <veltola@localhost>', which lintian reports as bogus-mail-host" >&2
fi
maintainer="${DEBFULLNAME:-VeltoLA developers} <${DEBEMAIL:-veltola@localhost}>"
released=$(git log -1 --format=%cD 2>/dev/null || date -R)
{
  echo "veltola ($version) unstable; urgency=medium"
  echo
  echo "  * Release $version: VeltoLA and VeltoLACFG; see README.md."
  echo
  echo " -- $maintainer  $released"
} | gzip -9n > "$doc/changelog.gz"
mkdir -p "$stage/shlibs/debian" "$deb/DEBIAN"
echo "Source: veltola" > "$stage/shlibs/debian/control"
depends=$(cd "$stage/shlibs" && dpkg-shlibdeps -O -e"$root/$deb/usr/bin/VeltoLA" -e"$root/$deb/usr/bin/VeltoLACFG" 2>/dev/null |
          sed -n 's/^shlibs:Depends=//p')
cat > "$deb/DEBIAN/control" <<CONTROL
Package: veltola
Version: $version
Architecture: $arch
Maintainer: $maintainer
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
for program in VeltoLA VeltoLACFG; do
  x86_64-w64-mingw32-strip -o "$zip/$program.exe" "build-windows/$program.exe"
done
# Text for Windows: CR LF line ends.
sed 's/$/\r/' packaging/windows/README.txt > "$zip/README.txt"
sed 's/$/\r/' packaging/windows/try-sample.bat > "$zip/try-sample.bat"
sed 's/$/\r/' packaging/windows/nightly.bat > "$zip/nightly.bat"
sed 's/$/\r/' LICENSE > "$zip/LICENSE.txt"
cp -r sample "$zip/sample"
(cd "$stage/zip" && cmake -E tar cf "$root/$out/$name.zip" --format=zip "$name")
echo "wrote $out/$name.zip"
