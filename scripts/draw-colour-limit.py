#!/usr/bin/env python3
"""Draws the README's before-and-after picture of the colour limit,
docs/colour-limit-before.png and docs/colour-limit-after.png.

It has the project's vorlent-fixtures write a 32 x 24 bitmap of 384 colours,
converts it as the window does, with the project's own vorlent-convert
--strict (both built natively into build/native when not given), and draws the sprite as a reader of the BAM V1
layout shows it: the palette that begins at the header's palette offset, the
frame's width and height, and the frame bytes row by row from the top. Both
pictures are enlarged 8 times.

    python3 scripts/draw-colour-limit.py [VORLENT-CONVERT VORLENT-FIXTURES]

"""
import os
import struct
import subprocess
import sys
import tempfile
import zlib

WIDTH, HEIGHT, SCALE = 32, 24, 8
ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))


def bitmap_pixels(data):
    """(x, y) -> blue, green, red of an uncompressed 24-bit bitmap stored from
    the bottom."""
    offset = struct.unpack_from("<I", data, 10)[0]
    width, height = struct.unpack_from("<ii", data, 18)
    stride = (width * 3 + 3) // 4 * 4
    return {(x, y): data[offset + (height - 1 - y) * stride + 3 * x:][:3] for y in range(height) for x in range(width)}


def sprite_pixels(data):
    """(x, y) -> blue, green, red as a reader of the sprite file shows them."""
    palette_offset = struct.unpack_from("<I", data, 16)[0]
    width, height = struct.unpack_from("<HH", data, 24)
    frame_offset = struct.unpack_from("<I", data, 32)[0] & 0x7FFFFFFF
    shown = {}
    for y in range(height):
        for x in range(width):
            value = data[frame_offset + y * width + x]
            entry = palette_offset + 4 * value
            shown[(x, y)] = data[entry:entry + 3]
    return shown


def write_png(path, pixels):
    rows = []
    for y in range(HEIGHT * SCALE):
        row = bytearray(b"\0")  # filter type: none
        for x in range(WIDTH * SCALE):
            blue, green, red = pixels[(x // SCALE, y // SCALE)]
            row += bytes((red, green, blue))
        rows.append(bytes(row))

    def chunk(kind, body):
        return struct.pack(">I", len(body)) + kind + body + struct.pack(">I", zlib.crc32(kind + body))

    header = struct.pack(">IIBBBBB", WIDTH * SCALE, HEIGHT * SCALE, 8, 2, 0, 0, 0)
    with open(path, "wb") as out:
        out.write(b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", header) + chunk(b"IDAT", zlib.compress(b"".join(rows), 9)) +
                  chunk(b"IEND", b""))


def programs():
    """vorlent-convert and vorlent-fixtures."""
    if len(sys.argv) > 2:
        return sys.argv[1], sys.argv[2]
    build = os.path.join(ROOT, "build", "native")
    subprocess.run(["cmake", "-S", ROOT, "-B", build], check=True, stdout=subprocess.DEVNULL)
    subprocess.run(["cmake", "--build", build, "--target", "vorlent-convert", "vorlent-fixtures", "-j", "2"],
                   check=True)
    return os.path.join(build, "cli", "vorlent-convert"), os.path.join(build, "tests", "support", "vorlent-fixtures")


def main():
    program, fixtures = programs()
    with tempfile.TemporaryDirectory() as folder:
        source_path = os.path.join(folder, "colours.bmp")
        subprocess.run([fixtures, "colour-limit", source_path], check=True)
        with open(source_path, "rb") as source:
            before = bitmap_pixels(source.read())
        print(f"{len(set(before.values()))} colours in the bitmap")
        # As the window converts it. Exit status 3: converted, but colours
        # were lost, as this picture shows.
        status = subprocess.run([program, "--strict", source_path]).returncode
        if status != 3:
            sys.exit(f"vorlent-convert answered {status}, not 3 (colours lost)")
        with open(os.path.join(folder, "colours.bam"), "rb") as sprite:
            after = sprite_pixels(sprite.read())
    write_png(os.path.join(ROOT, "docs", "colour-limit-before.png"), before)
    write_png(os.path.join(ROOT, "docs", "colour-limit-after.png"), after)
    green = sum(1 for value in after.values() if value == b"\x00\xff\x00")
    print(f"{green} of {WIDTH * HEIGHT} pixels shown green")


if __name__ == "__main__":
    main()
