#!/usr/bin/env bash
# Builds the libFuzzer targets from nothing with clang and runs them for FUZZ_SECONDS in all (default 180),
# split between them. Fails when one of them finds a fault.
set -euo pipefail
cd "$(dirname "$0")/.."
FUZZ_SECONDS=${FUZZ_SECONDS:-180}

rm -rf build-fuzz
CC=clang CXX=clang++ scripts/build.sh build-fuzz -DWDX_FUZZ=ON -DWDX_WITH_QT=OFF -DWDX_TESTS=OFF -DWDX_BENCH=OFF
# fuzz_book: raw bytes as a book; fuzz_book_writer: valid books that the writer makes from the input;
# fuzz_contents: the contents parser alone; fuzz_chm, fuzz_epub: the CHM and EPUB converters, seeded
# with the books the tests convert; fuzz_postings: the full-text index's record lists (a short share: the
# code is small).
small=$(( FUZZ_SECONDS / 12 > 0 ? FUZZ_SECONDS / 12 : 1 ))
share=$(( (FUZZ_SECONDS - small) / 5 > 0 ? (FUZZ_SECONDS - small) / 5 : 1 ))
for target in fuzz_book fuzz_book_writer fuzz_contents fuzz_chm fuzz_epub fuzz_postings; do
  mkdir -p "build-fuzz/corpus/$target"
  seeds=()
  [ "$target" = fuzz_book ] && seeds=(tests/fuzz/corpus)
  [ "$target" = fuzz_contents ] && seeds=(tests/fuzz/corpus-contents)
  [ "$target" = fuzz_chm ] && seeds=(tests/fuzz/corpus-chm)
  [ "$target" = fuzz_epub ] && seeds=(tests/fuzz/corpus-epub)
  seconds=$share
  [ "$target" = fuzz_postings ] && seconds=$small
  echo "fuzz: $target for ${seconds}s"
  if ! "build-fuzz/tests/fuzz/$target" "build-fuzz/corpus/$target" "${seeds[@]}" \
      -max_total_time="$seconds" -max_len=65536 -rss_limit_mb=2048 -print_final_stats=1 2>&1 | tail -n 12; then
    echo "fuzz: $target found a fault"
    exit 1
  fi
done
echo "fuzz: ${FUZZ_SECONDS}s without a crash"
