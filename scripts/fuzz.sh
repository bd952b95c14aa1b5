#!/usr/bin/env bash
# Builds the libFuzzer targets from nothing with clang and runs them for FUZZ_SECONDS in all (default 90),
# split between them, on the corpus kept from earlier runs. Fails when one of them finds a fault.
# Usage: fuzz.sh [build|run]: only the build, or only the run of targets built already; both by default.
set -euo pipefail
cd "$(dirname "$0")/.."
FUZZ_SECONDS=${FUZZ_SECONDS:-90}
step=${1:-all}
case "$step" in all | build | run) ;; *) echo "usage: fuzz.sh [build|run]" >&2; exit 2 ;; esac

# The corpus lives outside the build folder, which is made from nothing each time: it grows from run to run
# (CI keeps the folder in its cache). FUZZ_CORPUS moves it.
CORPUS=${FUZZ_CORPUS:-.fuzz-corpus}

if [ "$step" != run ]; then
  rm -rf build-fuzz
  # -O1 with line tables: what the sanitizers' reports need, built in less time than -O2 with full debug data.
  CC=clang CXX=clang++ scripts/build.sh build-fuzz -DWDX_FUZZ=ON -DWDX_WITH_QT=OFF -DWDX_TESTS=OFF -DWDX_BENCH=OFF \
    -DCMAKE_CXX_FLAGS_RELWITHDEBINFO="-O1 -g1 -DNDEBUG" -DCMAKE_C_FLAGS_RELWITHDEBINFO="-O1 -g1 -DNDEBUG"
fi
[ "$step" != build ] || exit 0
# Each target's share of the time, by weight: fuzz_book (raw bytes as a book) and fuzz_book_writer (valid
# books the writer makes from the input, read back) the most; fuzz_contents (the contents parser) and
# fuzz_index (a sound index changed anywhere) next; the smaller parsers (the settings file and the
# histories, the news server's answers, the text helpers, the data files, the index's record lists) least;
# fuzz_chm and fuzz_epub (the CHM and EPUB converters) are seeded with the books the tests convert.
targets=(fuzz_book:3 fuzz_book_writer:3 fuzz_contents:2 fuzz_index:2 fuzz_chm:2 fuzz_epub:2 fuzz_settings:1
  fuzz_news:1 fuzz_text:1 fuzz_dat:1 fuzz_postings:1)
weights=0
for t in "${targets[@]}"; do weights=$(( weights + ${t#*:} )); done
for t in "${targets[@]}"; do
  target=${t%%:*}
  seconds=$(( FUZZ_SECONDS * ${t#*:} / weights ))
  [ "$seconds" -gt 0 ] || seconds=1
  mkdir -p "$CORPUS/$target"
  seeds=()
  [ "$target" = fuzz_book ] && seeds=(tests/fuzz/corpus)
  [ "$target" = fuzz_contents ] && seeds=(tests/fuzz/corpus-contents)
  [ "$target" = fuzz_chm ] && seeds=(tests/fuzz/corpus-chm)
  [ "$target" = fuzz_epub ] && seeds=(tests/fuzz/corpus-epub)
  echo "fuzz: $target for ${seconds}s"
  if ! "build-fuzz/tests/fuzz/$target" "$CORPUS/$target" "${seeds[@]}" \
      -max_total_time="$seconds" -max_len=65536 -rss_limit_mb=2048 -print_final_stats=1 2>&1 | tail -n 12; then
    echo "fuzz: $target found a fault"
    exit 1
  fi
done
echo "fuzz: ${FUZZ_SECONDS}s without a crash"
