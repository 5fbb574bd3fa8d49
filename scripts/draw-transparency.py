#!/usr/bin/env python3
"""Draws the README's before-and-after picture of transparency,
docs/transparency-before.png and docs/transparency-after.png.

It writes a 24 x 24 PNG image with alpha: a ball on a fully transparent
background, with a partly transparent rim. It converts the image with the
project's own vorlent-convert (built natively into build/native when no
converter is given) and draws the sprite as a reader of the BAM V1 layout
shows it. The image is drawn on a grey checkerboard, where it is transparent,
and both pictures are enlarged 8 times.

    python3 scripts/draw-transparency.py [VORLENT-CONVERT]

"""
import importlib.util
import math
import os
import struct
import subprocess
import sys
import tempfile
import zlib

SIZE, SCALE = 24, 8
ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))

# The sprite reader and the PNG writer of the colour-limit picture.
module_source = importlib.util.spec_from_file_location("colour_limit", os.path.join(ROOT, "scripts", "draw-colour-limit.py"))
colour_limit = importlib.util.module_from_spec(module_source)
module_source.loader.exec_module(colour_limit)
colour_limit.WIDTH, colour_limit.HEIGHT, colour_limit.SCALE = SIZE, SIZE, SCALE


def pixel(x, y):
    """Red, green, blue, alpha: a ball lit from the upper left, a rim of half
    alpha, nothing around it."""
    distance = math.hypot(x + 0.5 - SIZE / 2, y + 0.5 - SIZE / 2)
    if distance > 10.5:
        return (0, 0, 0, 0)
    if distance > 9.5:
        return (90, 30, 140, 128)
    light = max(0.0, 1.0 - math.hypot(x - 8, y - 8) / 14)
    return (round(120 + 120 * light), round(40 + 100 * light), round(160 + 80 * light), 255)


def png_with_alpha():
    rows = b"".join(b"\0" + b"".join(bytes(pixel(x, y)) for x in range(SIZE)) for y in range(SIZE))

    def chunk(kind, body):
        return struct.pack(">I", len(body)) + kind + body + struct.pack(">I", zlib.crc32(kind + body))

    header = struct.pack(">IIBBBBB", SIZE, SIZE, 8, 6, 0, 0, 0)
    return b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", header) + chunk(b"IDAT", zlib.compress(rows, 9)) + chunk(b"IEND", b"")


def on_checkerboard(x, y):
    """Blue, green, red of the image as a drawing program shows it."""
    red, green, blue, alpha = pixel(x, y)
    board = 200 if (x // 2 + y // 2) % 2 else 150
    mix = [round((c * alpha + board * (255 - alpha)) / 255) for c in (blue, green, red)]
    return bytes(mix)


def main():
    program = colour_limit.converter()
    with tempfile.TemporaryDirectory() as folder:
        source_path = os.path.join(folder, "ball.png")
        with open(source_path, "wb") as out:
            out.write(png_with_alpha())
        subprocess.run([program, source_path], check=True)
        with open(os.path.join(folder, "ball.bam"), "rb") as sprite:
            after = colour_limit.sprite_pixels(sprite.read())
    before = {(x, y): on_checkerboard(x, y) for y in range(SIZE) for x in range(SIZE)}
    colour_limit.write_png(os.path.join(ROOT, "docs", "transparency-before.png"), before)
    colour_limit.write_png(os.path.join(ROOT, "docs", "transparency-after.png"), after)
    green = sum(1 for value in after.values() if value == b"\x00\xff\x00")
    print(f"{green} of {SIZE * SIZE} pixels shown pure green")


if __name__ == "__main__":
    main()
