#!/usr/bin/env python3
"""Draws the README's before-and-after picture of the colour limit,
docs/colour-limit-before.png and docs/colour-limit-after.png.

It writes a 32 x 24 bitmap of 384 colours, converts it with the project's own
vorlent-convert (built natively into build/native when no converter is given)
and draws the sprite as a reader of the BAM V1 layout shows it: the palette
that begins at the header's palette offset, the frame's width and height, and
the frame bytes row by row from the top. Both pictures are enlarged 8 times.

    python3 scripts/draw-colour-limit.py [VORLENT-CONVERT]

"""
import colorsys
import os
import struct
import subprocess
import sys
import tempfile
import zlib

WIDTH, HEIGHT, SCALE = 32, 24, 8
ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))


def colour(x, y_from_top):
    """Blue, green, red of one pixel: hue across, brightness down."""
    across = min(x, WIDTH - 1 - x)  # 16 hues, mirrored
    red, green, blue = colorsys.hsv_to_rgb(across / 16 * 0.8, 0.75, 1.0 - 0.6 * y_from_top / (HEIGHT - 1))
    return bytes((round(blue * 255), round(green * 255), round(red * 255)))


def bitmap():
    """An uncompressed 24-bit bitmap, rows stored from the bottom."""
    row_bytes = WIDTH * 3  # a multiple of 4: no row padding
    pixels = b"".join(colour(x, y) for y in reversed(range(HEIGHT)) for x in range(WIDTH))
    assert len(pixels) == row_bytes * HEIGHT
    header = struct.pack("<2sIHHI", b"BM", 54 + len(pixels), 0, 0, 54)
    info = struct.pack("<IiiHHIIiiII", 40, WIDTH, HEIGHT, 1, 24, 0, len(pixels), 2835, 2835, 0, 0)
    return header + info + pixels, {(x, y): colour(x, y) for y in range(HEIGHT) for x in range(WIDTH)}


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


def converter():
    if len(sys.argv) > 1:
        return sys.argv[1]
    build = os.path.join(ROOT, "build", "native")
    subprocess.run(["cmake", "-S", ROOT, "-B", build], check=True, stdout=subprocess.DEVNULL)
    subprocess.run(["cmake", "--build", build, "--target", "vorlent-convert", "-j", "2"], check=True)
    return os.path.join(build, "cli", "vorlent-convert")


def main():
    program = converter()
    source, before = bitmap()
    print(f"{len(set(before.values()))} colours in the bitmap")
    with tempfile.TemporaryDirectory() as folder:
        source_path = os.path.join(folder, "colours.bmp")
        with open(source_path, "wb") as out:
            out.write(source)
        # Exit status 3: converted, but colours were lost, as this picture shows.
        status = subprocess.run([program, source_path]).returncode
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
