#!/usr/bin/env bash
# Installs what is missing, builds from nothing with AddressSanitizer and UBSan, runs every test,
# then runs the fuzzers for a bounded time, split between them.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/install-deps.sh

rm -rf build-test
scripts/build.sh build-test -DWDX_SANITIZE=ON -DWDX_BENCH=OFF
export WDXREADER3_HOME
WDXREADER3_HOME=$(mktemp -d)
export XDG_CONFIG_HOME="$WDXREADER3_HOME/config" XDG_DATA_HOME="$WDXREADER3_HOME/data"
(cd build-test && ctest --output-on-failure -j2 --timeout 300)

scripts/fuzz.sh
