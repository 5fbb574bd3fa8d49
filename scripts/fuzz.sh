#!/usr/bin/env bash
# Builds a libFuzzer target with clang (AddressSanitizer, UBSan) and fuzzes
# it on one core, niced, for SECONDS (default 600). The targets, chosen with
# --target: bitmap_reader (the default), image_decoder (PNG images and
# bitmaps of other depths, as vorlent-convert decodes them), colour_table, and
# conversion, which runs whole conversions from memory to memory and checks
# each output against its input, sprite_reader, which reads sprite files
# back, gif_reader, which takes every frame of a GIF, jpeg_reader, which
# takes every row of a JPEG image twice, and tga_reader, which takes every
# row of a TGA image. New inputs collect in build/fuzz/work-corpus; crashes land in
# build/fuzz/artifacts. With "merge" it instead minimises everything found
# into the kept corpus fuzz/corpus, which all targets share; the merge keeps
# what the target's coverage needs, so without --target it merges with
# conversion, whose coverage spans the reader, the table and the writer.
# With --32 it fuzzes a 32-bit build (size_t of 32 bits, as on Windows) in
# build/fuzz32; where the kernel refuses 32-bit programs it builds and runs
# it under qemu in a private namespace (scripts/lib/native32.sh), with UBSan but
# without AddressSanitizer, which does not run there.
# Usage: fuzz.sh [--32] [--target NAME] [SECONDS] | fuzz.sh [--32] [--target NAME] merge
set -euo pipefail
cd "$(dirname "$0")/.."
build=build/fuzz
preset=fuzz
deps=native
# What the build and the fuzzer are started with: nothing, or native32_run.
run=()
if [ "${1:-}" = --32 ]; then
  shift
  . scripts/lib/windows-arch.sh
  . scripts/lib/native32.sh
  native32_plan
  if [ "$NATIVE32_WAY" = none ]; then
    echo "fuzz.sh --32: the 32-bit fuzzer $NATIVE32_REASON; fuzz the 64-bit build (without --32) instead" >&2
    exit 1
  fi
  deps=fuzz32
  build=build/fuzz32
  if [ "$NATIVE32_WAY" = qemu ]; then preset=fuzz32-qemu; else preset=fuzz32; fi
  run=(native32_run)
  echo "fuzz.sh --32: the 32-bit fuzzer is $NATIVE32_REASON" >&2
fi
target=bitmap_reader
if [ "${1:-}" = --target ]; then
  target=${2:?"--target needs bitmap_reader, image_decoder, colour_table, conversion, sprite_reader, gif_reader, jpeg_reader or tga_reader"}
  shift 2
elif [ "${1:-}" = merge ]; then
  target=conversion
fi
case $target in
  bitmap_reader | image_decoder | colour_table | conversion | sprite_reader | gif_reader | jpeg_reader | tga_reader) ;;
  *) echo "unknown fuzz target: $target (bitmap_reader, image_decoder, colour_table, conversion, sprite_reader, gif_reader, jpeg_reader or tga_reader)" >&2; exit 2 ;;
esac
fuzzer=$build/fuzz/${target}_fuzzer
scripts/install-deps.sh "$deps"
if [ ${#run[@]} -gt 0 ]; then
  native32_check
  if [ "$NATIVE32_WAY" = none ]; then
    echo "fuzz.sh --32: the 32-bit fuzzer $NATIVE32_REASON" >&2
    exit 1
  fi
fi

"${run[@]}" cmake --preset "$preset" >/dev/null
"${run[@]}" cmake --build --preset "$preset" -j 2 --target "${target}_fuzzer" vorlent-fixtures >/dev/null
# The seeds: the small bitmaps, PNG images and GIFs the tests' own builders
# make (bitmaps that convert, bitmaps broken in one way each, PNG images of
# every kind, GIFs of every disposal), every sample of the BMP Suite, named after its group, and the TGA images
# of every kind the TGA reader's tests compare with Pillow.
rm -rf "$build/seeds"
mkdir -p "$build/seeds"
"${run[@]}" "$build/tests/support/vorlent-fixtures" fuzz-seeds "$build/seeds"
for sample in tests/data/bmpsuite/*/*.bmp tests/data/bmpsuite/*/*.png; do
  cp "$sample" "$build/seeds/suite-$(basename "$(dirname "$sample")")-$(basename "$sample")"
done
for sample in tests/data/tga/*.tga; do
  cp "$sample" "$build/seeds/tga-$(basename "$sample")"
done
mkdir -p "$build/work-corpus" "$build/artifacts" fuzz/corpus

# Whatever the script leaves in the temporary folders goes at its end.
temporary=()
trap 'rm -rf "${temporary[@]}"' EXIT
# The folders libFuzzer reads. A 32-bit libFuzzer lists a folder with 32-bit
# directory offsets; under qemu the kernel serves a 64-bit process, and ext4
# gives offsets too large for them, so a folder of more than a few files
# looks empty. A tmpfs counts its offsets from 0: there the fuzzer is given
# copies, and what it finds is copied back after.
work=$build/work-corpus
corpus=fuzz/corpus
seeds=$build/seeds
stage=""
if [ "${NATIVE32_WAY:-}" = qemu ]; then
  stage=$(mktemp -d /dev/shm/vorlent-fuzz32.XXXXXX)
  temporary+=("$stage")
  cp -r "$work" "$stage/work-corpus"
  cp -r "$corpus" "$stage/corpus"
  cp -r "$seeds" "$stage/seeds"
  work=$stage/work-corpus
  corpus=$stage/corpus
  seeds=$stage/seeds
fi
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
  minimised=$(mktemp -d "${stage:-${TMPDIR:-/tmp}}/minimised.XXXXXX")
  temporary+=("$minimised")
  "${run[@]}" "$fuzzer" "${limits[@]}" -merge=1 "$minimised" "$corpus" "$work" "$seeds"
  # The kept corpus is replaced only by a complete merge that found inputs:
  # a failed one (set -e ends the script above) leaves it as it was.
  if [ -z "$(ls -A "$minimised")" ]; then
    echo "fuzz.sh merge: the merge kept no inputs; fuzz/corpus is left as it was" >&2
    exit 1
  fi
  replacement=$(mktemp -d fuzz/corpus.new.XXXXXX)
  temporary+=("$replacement")
  cp "$minimised"/* "$replacement"/
  rm -rf fuzz/corpus.old
  mv fuzz/corpus fuzz/corpus.old
  mv "$replacement" fuzz/corpus
  rm -rf fuzz/corpus.old
  echo "$(find fuzz/corpus -mindepth 1 -maxdepth 1 | wc -l) inputs in fuzz/corpus"
  exit 0
fi

seconds=${1:-600}
status=0
"${run[@]}" nice -n 19 "$fuzzer" "${limits[@]}" -max_total_time="$seconds" -print_final_stats=1 \
  -artifact_prefix="$build/artifacts/" "$work" "$corpus" "$seeds" || status=$?
if [ -n "$stage" ]; then cp -rn "$work/." "$build/work-corpus/"; fi
exit "$status"
