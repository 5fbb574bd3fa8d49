#!/usr/bin/env python3
"""Draws the README's before-and-after picture of transparency,
docs/transparency-before.png and docs/transparency-after.png.

It has the project's vorlent-fixtures write a 24 x 24 PNG image with alpha: a
ball on a fully transparent background, with a partly transparent rim. It
converts the image with the project's own vorlent-convert (both built natively
into build/native when not given) and draws the sprite as a reader of the BAM V1 layout
shows it. The image is drawn on a grey checkerboard, where it is transparent,
and both pictures are enlarged 8 times.

    python3 scripts/draw-transparency.py [VORLENT-CONVERT VORLENT-FIXTURES]

"""
import importlib.util
import os
import struct
import subprocess
import sys
import tempfile
import zlib

SIZE, SCALE = 24, 8
ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))

# The programs, the sprite reader and the PNG writer of the colour-limit picture.
module_source = importlib.util.spec_from_file_location("colour_limit", os.path.join(ROOT, "scripts", "draw-colour-limit.py"))
colour_limit = importlib.util.module_from_spec(module_source)
module_source.loader.exec_module(colour_limit)
colour_limit.WIDTH, colour_limit.HEIGHT, colour_limit.SCALE = SIZE, SIZE, SCALE


def png_pixels(data):
    """(x, y) -> red, green, blue, alpha of an 8-bit RGBA PNG image that is not
    interlaced and whose rows are all of filter type none."""
    width, height = struct.unpack_from(">II", data, 16)
    at, compressed = 8, b""
    while at < len(data):
        length, kind = struct.unpack_from(">I4s", data, at)
        if kind == b"IDAT":
            compressed += data[at + 8:at + 8 + length]
        at += 12 + length
    rows = zlib.decompress(compressed)
    stride = 1 + 4 * width
    assert all(rows[y * stride] == 0 for y in range(height)), "a row of another filter type"
    return {(x, y): tuple(rows[y * stride + 1 + 4 * x:][:4]) for y in range(height) for x in range(width)}


def on_checkerboard(pixel, x, y):
    """Blue, green, red of the image as a drawing program shows it."""
    red, green, blue, alpha = pixel
    board = 200 if (x // 2 + y // 2) % 2 else 150
    mix = [round((c * alpha + board * (255 - alpha)) / 255) for c in (blue, green, red)]
    return bytes(mix)


def main():
    program, fixtures = colour_limit.programs()
    with tempfile.TemporaryDirectory() as folder:
        source_path = os.path.join(folder, "ball.png")
        subprocess.run([fixtures, "transparency-ball", source_path], check=True)
        with open(source_path, "rb") as source:
            image = png_pixels(source.read())
        subprocess.run([program, source_path], check=True)
        with open(os.path.join(folder, "ball.bam"), "rb") as sprite:
            after = colour_limit.sprite_pixels(sprite.read())
    before = {(x, y): on_checkerboard(pixel, x, y) for (x, y), pixel in image.items()}
    colour_limit.write_png(os.path.join(ROOT, "docs", "transparency-before.png"), before)
    colour_limit.write_png(os.path.join(ROOT, "docs", "transparency-after.png"), after)
    green = sum(1 for value in after.values() if value == b"\x00\xff\x00")
    print(f"{green} of {SIZE * SIZE} pixels shown pure green")


if __name__ == "__main__":
    main()
