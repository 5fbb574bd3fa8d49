#!/usr/bin/env bash
# Builds a libFuzzer target with clang (AddressSanitizer, UBSan) and fuzzes
# it on one core, niced, for SECONDS (default 600). The targets, chosen with
# --target: bitmap_reader (the default), image_decoder (PNG images and
# bitmaps of other depths, as vorlent-convert decodes them) and colour_table
# run in memory;
# conversion runs whole conversions through the real file layer, many times
# slower. New inputs collect in build/fuzz/work-corpus; crashes land in
# build/fuzz/artifacts. With "merge" it instead minimises everything found
# into the kept corpus fuzz/corpus, which all targets share; the merge keeps
# what the target's coverage needs, so without --target it merges with
# conversion, whose coverage spans the reader, the table and the file layer.
# With --32 it fuzzes a 32-bit build (size_t of 32 bits, as on Windows) in
# build/fuzz32.
# Usage: fuzz.sh [--32] [--target NAME] [SECONDS] | fuzz.sh [--32] [--target NAME] merge
set -euo pipefail
cd "$(dirname "$0")/.."
build=build/fuzz
flags=()
deps=native
if [ "${1:-}" = --32 ]; then
  shift
  . scripts/windows-arch.sh
  if ! runs_32bit_programs; then
    echo "fuzz.sh --32: this machine's kernel refuses 32-bit programs (\"Exec format error\")," \
      "so a 32-bit build cannot run here; fuzz the 64-bit build (without --32) instead" >&2
    exit 1
  fi
  deps=fuzz32
  build=build/fuzz32
  flags=(-DCMAKE_CXX_FLAGS=-m32 -DCMAKE_EXE_LINKER_FLAGS=-m32)
fi
target=bitmap_reader
if [ "${1:-}" = --target ]; then
  target=${2:?"--target needs bitmap_reader, image_decoder, colour_table or conversion"}
  shift 2
elif [ "${1:-}" = merge ]; then
  target=conversion
fi
case $target in
  bitmap_reader | image_decoder | colour_table | conversion) ;;
  *) echo "unknown fuzz target: $target (bitmap_reader, image_decoder, colour_table or conversion)" >&2; exit 2 ;;
esac
fuzzer=$build/fuzz/${target}_fuzzer
scripts/install-deps.sh "$deps"

CXX=clang++ cmake -S . -B "$build" -DVORLENT_FUZZ=ON -DVORLENT_TESTS=OFF "${flags[@]}" >/dev/null
cmake --build "$build" -j 2 --target "${target}_fuzzer" >/dev/null
rm -rf "$build/seeds"
scripts/make-fuzz-seeds.sh "$build/seeds" >/dev/null
mkdir -p "$build/work-corpus" "$build/artifacts" fuzz/corpus

# Each whole conversion writes a source and an output with a flush to disk: a
# memory file system keeps that from costing a disk write per run.
if [ "$target" = conversion ] && [ -d /dev/shm ]; then export TMPDIR=/dev/shm; fi
# A header may claim 65535 x 65535 pixels, for which the conversion rightly
# asks for 4 GiB (untouched, so it costs no memory): allow a single request
# of that size, but keep the memory actually used bounded.
limits=(-rss_limit_mb=2048 -malloc_limit_mb=4200 -timeout=30)
export ASAN_OPTIONS=allocator_may_return_null=1
# Under AddressSanitizer such a request costs seconds (its shadow memory is
# written when it is freed), which would swamp the targets in memory: they
# get a null pointer above 64 MiB (an image of 8192 x 8192; libFuzzer itself
# asks for 20 MiB once), which they must take as running out of memory. The
# whole conversion and the corpus replay keep the full-size requests.
if [ "$target" != conversion ]; then ASAN_OPTIONS+=:max_allocation_size_mb=64; fi

if [ "${1:-}" = merge ]; then
  minimised=$(mktemp -d)
  trap 'rm -rf "$minimised"' EXIT
  "$fuzzer" "${limits[@]}" -merge=1 "$minimised" fuzz/corpus "$build/work-corpus" "$build/seeds"
  # The kept corpus is replaced only by a complete merge that found inputs:
  # a failed one (set -e ends the script above) leaves it as it was.
  if [ -z "$(ls -A "$minimised")" ]; then
    echo "fuzz.sh merge: the merge kept no inputs; fuzz/corpus is left as it was" >&2
    exit 1
  fi
  replacement=$(mktemp -d fuzz/corpus.new.XXXXXX)
  trap 'rm -rf "$minimised" "$replacement"' EXIT
  cp "$minimised"/* "$replacement"/
  rm -rf fuzz/corpus.old
  mv fuzz/corpus fuzz/corpus.old
  mv "$replacement" fuzz/corpus
  rm -rf fuzz/corpus.old
  echo "$(ls fuzz/corpus | wc -l) inputs in fuzz/corpus"
  exit 0
fi

seconds=${1:-600}
exec nice -n 19 "$fuzzer" "${limits[@]}" -max_total_time="$seconds" -print_final_stats=1 \
  -artifact_prefix="$build/artifacts/" "$build/work-corpus" fuzz/corpus "$build/seeds"
