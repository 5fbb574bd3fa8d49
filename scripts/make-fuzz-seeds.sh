#!/usr/bin/env bash
# Writes the fuzzer's seed corpus into FOLDER: small bitmaps that convert,
# small bitmaps broken in one way each, and every sample of the BMP Suite.
# Usage: make-fuzz-seeds.sh FOLDER
set -euo pipefail
cd "$(dirname "$0")/.."
out=${1:?usage: make-fuzz-seeds.sh FOLDER}
mkdir -p "$out"

byte() { printf "\\x$(printf %02x $(($1 & 255)))"; }
le16() { byte "$1"; byte $(($1 >> 8)); }
le32() { le16 "$1"; le16 $(($1 >> 16)); }

# header WIDTH HEIGHT [PIXEL_OFFSET] [INFO_SIZE] [BITS] [COMPRESSION] [COLOURS_USED]
header() {
  local width=$1 height=$2 offset=${3:-54} info=${4:-40} bits=${5:-24} compression=${6:-0} colours=${7:-0}
  printf 'BM'
  le32 0           # file size, not used
  le32 0           # reserved
  le32 "$offset"
  le32 "$info"
  le32 "$width"
  le32 "$height"
  le16 1           # planes
  le16 "$bits"
  le32 "$compression"
  le32 0           # image size, not used
  le32 2835; le32 2835
  le32 "$colours"
  le32 0           # important colours
}

# pixels WIDTH ROWS: rows of distinct colours, each padded to 4 bytes.
pixels() {
  local width=$1 rows=$2 padding=$(((4 - ($1 * 3) % 4) % 4)) r x i
  for ((r = 0; r < rows; r++)); do
    for ((x = 0; x < width; x++)); do
      i=$((r * width + x))
      byte "$i"; byte $((i >> 8)); byte $((1 + i % 251))
    done
    head -c "$padding" /dev/zero
  done
}

seed() { cat >"$out/$1"; }
# Keeps the first N bytes of the input; reads all of it, so that no writer
# before it in the pipe dies of a closed pipe.
first() {
  local whole
  whole=$(mktemp)
  cat >"$whole"
  head -c "$1" "$whole"
  rm -f "$whole"
}

# Bitmaps that convert.
{ header 1 1; pixels 1 1; } | seed good-1x1.bmp
{ header 2 2; pixels 2 2; } | seed good-2x2.bmp
{ header 2 -2; pixels 2 2; } | seed good-2x2-top-down.bmp
{ header 4 1; pixels 4 1; } | seed good-4x1.bmp
{ header 2 1; pixels 2 1 | first 6; } | seed good-2x1-last-padding-missing.bmp
{ header 3 2 62 40 24 0 2; head -c 8 /dev/zero; pixels 3 2; } | seed good-palette-before-pixels.bmp
{ header 2 2 122 108; head -c 68 /dev/zero; pixels 2 2; } | seed good-version4-header.bmp
{ header 20 15; pixels 20 15; } | seed good-300-colours.bmp
{ header 2 2; pixels 2 2; head -c 5 /dev/zero; } | seed good-trailing-bytes.bmp

# Bitmaps broken in one way each.
: | seed empty.bmp
header 2 2 | first 53 | seed header-cut-short.bmp
{ printf BA; header 2 2 | tail -c +3; pixels 2 2; } | seed wrong-signature.bmp
{ header 2 2 54 12; pixels 2 2; } | seed core-header.bmp
for bits in 1 4 8 16 32; do { header 2 2 54 40 "$bits"; pixels 2 2; } | seed "bits-$bits.bmp"; done
{ header 2 2 54 40 24 1; pixels 2 2; } | seed compressed.bmp
{ header 0 2; pixels 2 2; } | seed width-zero.bmp
{ header -2 2; pixels 2 2; } | seed width-negative.bmp
{ header 65536 2; pixels 2 2; } | seed width-too-large.bmp
{ header 2 0; pixels 2 2; } | seed height-zero.bmp
{ header 2 -2147483648; pixels 2 2; } | seed height-most-negative.bmp
{ header 2 65536; pixels 2 2; } | seed height-too-large.bmp
{ header 2 2 $((0x80000036)); pixels 2 2; } | seed pixel-offset-negative.bmp
{ header 2 2 70; pixels 2 2; } | seed pixel-offset-at-end.bmp
{ header 2 2; pixels 2 2 | first 5; } | seed cut-in-first-row.bmp
{ header 2 2; pixels 2 2 | first 13; } | seed cut-in-last-row.bmp
{ header 65535 65535; pixels 1 1; } | seed claims-65535x65535.bmp
{ header 65535 -65535; pixels 1 1; } | seed claims-65535x65535-top-down.bmp
{ header 1 65535; pixels 1 3; } | seed claims-1x65535.bmp

# Every sample of the suite, named after its group.
for sample in tests/data/bmpsuite/*/*.bmp; do
  group=$(basename "$(dirname "$sample")")
  cp "$sample" "$out/suite-$group-$(basename "$sample")"
done
echo "$(ls "$out" | wc -l) seeds in $out"
