#!/usr/bin/env bash
# Installs what is missing, builds from nothing with AddressSanitizer and UBSan, runs every test, checks
# the Debian package made from that build (while the fuzzers build), then runs the fuzzers for a bounded
# time, split between them.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/install-deps.sh

rm -rf build-test
# Line tables and -O1 are all the sanitizers' reports need; -O2 with full debug information only makes the
# build that every run starts with slower. The toolkit's headers are precompiled once a window program.
scripts/build.sh build-test -DWDX_SANITIZE=ON -DWDX_BENCH=OFF -DWDX_PCH=ON \
  -DCMAKE_CXX_FLAGS_RELWITHDEBINFO="-O1 -g1 -DNDEBUG" \
  -DCMAKE_C_FLAGS_RELWITHDEBINFO="-O1 -g1 -DNDEBUG"
export WDXREADER3_HOME
WDXREADER3_HOME=$(mktemp -d)
export XDG_CONFIG_HOME="$WDXREADER3_HOME/config" XDG_DATA_HOME="$WDXREADER3_HOME/data"
# The full-disk tests fail rather than skip when they cannot mount their small disk.
export WDX_REQUIRE_TMPFS=1
(cd build-test && ctest --output-on-failure -j2 --timeout 300)
# The package made from this very build: installed, started, checked and removed again. Meanwhile the fuzz
# targets build (clang, a tree of their own) at low priority: the check waits mostly on cpack, lintian and
# apt, one process at a time.
nice -n 19 scripts/fuzz.sh build > build-test/fuzz-build.log 2>&1 &
fuzz_build=$!
trap 'kill "$fuzz_build" 2>/dev/null || true' EXIT
scripts/check-package.sh build-test
if ! wait "$fuzz_build"; then
  cat build-test/fuzz-build.log
  echo "fuzz: the targets did not build"
  exit 1
fi
trap - EXIT
tail -n 1 build-test/fuzz-build.log
scripts/fuzz.sh run
