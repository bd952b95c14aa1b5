#!/usr/bin/env bash
# Installs what is missing, builds from nothing with AddressSanitizer and UBSan, runs every test,
# then runs the book fuzzer for a bounded time.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/install-deps.sh
FUZZ_SECONDS=${FUZZ_SECONDS:-60}

rm -rf build-test
scripts/build.sh build-test -DWDX_SANITIZE=ON -DWDX_BENCH=OFF
export WDXREADER3_HOME
WDXREADER3_HOME=$(mktemp -d)
export XDG_CONFIG_HOME="$WDXREADER3_HOME/config" XDG_DATA_HOME="$WDXREADER3_HOME/data"
(cd build-test && ctest --output-on-failure -j2 --timeout 300)

rm -rf build-fuzz
CC=clang CXX=clang++ scripts/build.sh build-fuzz -DWDX_FUZZ=ON -DWDX_WITH_QT=OFF -DWDX_TESTS=OFF -DWDX_BENCH=OFF
mkdir -p build-fuzz/corpus
build-fuzz/tests/fuzz/fuzz_book build-fuzz/corpus tests/fuzz/corpus \
  -max_total_time="$FUZZ_SECONDS" -max_len=65536 -rss_limit_mb=2048 -print_final_stats=1 2>&1 | tail -n 12
echo "fuzz: ${FUZZ_SECONDS}s without a crash"
