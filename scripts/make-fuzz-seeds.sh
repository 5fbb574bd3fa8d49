#!/usr/bin/env bash
# Writes the fuzzer's seed corpus into FOLDER: small bitmaps that convert,
# small bitmaps broken in one way each, small PNG images of every kind, and
# every sample of the BMP Suite.
# Usage: make-fuzz-seeds.sh FOLDER
set -euo pipefail
cd "$(dirname "$0")/.."
out=${1:?usage: make-fuzz-seeds.sh FOLDER}
mkdir -p "$out"

byte() { printf '%b' "\\x$(printf %02x $(($1 & 255)))"; }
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

# Small PNG images of every colour type and depth, plain and interlaced,
# some with a tRNS chunk, compressed for real by Python's zlib.
python3 - "$out" <<'PYTHON'
import struct, sys, zlib

def chunk(kind, data):
    body = kind + data
    return struct.pack(">I", len(data)) + body + struct.pack(">I", zlib.crc32(body))

def png(width, height, depth, colour_type, interlace, rows, extra=b""):
    head = struct.pack(">IIBBBBB", width, height, depth, colour_type, 0, 0, interlace)
    return (b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", head) + extra
            + chunk(b"IDAT", zlib.compress(rows)) + chunk(b"IEND", b""))

samples = {0: 1, 2: 3, 3: 1, 4: 2, 6: 4}
depths = {0: (1, 2, 4, 8, 16), 2: (8, 16), 3: (1, 2, 4, 8), 4: (8, 16), 6: (8, 16)}
adam7 = ((0, 0, 8, 8), (4, 0, 8, 8), (0, 4, 4, 8), (2, 0, 4, 4), (0, 2, 2, 4), (1, 0, 2, 2), (0, 1, 1, 2))
width, height = 5, 3
for colour_type, kinds in depths.items():
    for depth in kinds:
        for interlace in (0, 1):
            rows = b""
            for x0, y0, dx, dy in adam7 if interlace else ((0, 0, 1, 1),):
                columns = len(range(x0, width, dx))
                row_bytes = (columns * samples[colour_type] * depth + 7) // 8
                for y in range(y0, height, dy) if columns else ():
                    # Each of the five filters, on varied bytes.
                    rows += bytes([y % 5]) + bytes((x * 37 + y * 11) & 0xFF for x in range(row_bytes))
            extra = b""
            if colour_type == 3:
                palette = bytes(i & 0xFF for i in range(3 * (1 << depth)))
                extra = chunk(b"PLTE", palette) + chunk(b"tRNS", b"\x00\x80")
            elif colour_type in (0, 2):
                extra = chunk(b"tRNS", bytes(2 * samples[colour_type]))
            name = "good-%d-%d%s.png" % (colour_type, depth, "-interlaced" if interlace else "")
            with open("%s/%s" % (sys.argv[1], name), "wb") as f:
                f.write(png(width, height, depth, colour_type, interlace, rows, extra))
PYTHON

# Every sample of the suite, named after its group.
for sample in tests/data/bmpsuite/*/*.bmp tests/data/bmpsuite/*/*.png; do
  group=$(basename "$(dirname "$sample")")
  cp "$sample" "$out/suite-$group-$(basename "$sample")"
done
echo "$(find "$out" -mindepth 1 -maxdepth 1 | wc -l) seeds in $out"
