#!/usr/bin/env bash
# Makes the release package build-release/wdxreader3_<version>_<arch>.deb from an optimised build of its
# own (no tests, benchmarks or sanitizers) and checks it with lintian. Extra arguments go to cmake.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/install-deps.sh
# Debian's hardening flags (stack protector, fortified functions, read-only relocations, bind now).
export DEB_BUILD_MAINT_OPTIONS=hardening=+all
scripts/build.sh build-release -DCMAKE_BUILD_TYPE=Release -DWDX_SANITIZE=OFF -DWDX_TESTS=OFF -DWDX_BENCH=OFF \
  "-DCMAKE_CXX_FLAGS=$(dpkg-buildflags --get CPPFLAGS) $(dpkg-buildflags --get CXXFLAGS)" \
  "-DCMAKE_C_FLAGS=$(dpkg-buildflags --get CPPFLAGS) $(dpkg-buildflags --get CFLAGS)" \
  "-DCMAKE_EXE_LINKER_FLAGS=$(dpkg-buildflags --get LDFLAGS)" "$@"
rm -f build-release/wdxreader3_*.deb
(cd build-release && cpack -G DEB >/dev/null)
deb=$(echo build-release/wdxreader3_*.deb)
[ -f "$deb" ] || { echo "package: cpack made no package"; exit 1; }
lintian --fail-on error "$deb"
echo "$PWD/$deb"
