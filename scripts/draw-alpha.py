#!/usr/bin/python3
"""Draws the README's pictures of partly transparent pixels converted three
ways: docs/alpha-source.png, docs/alpha-plain.png, docs/alpha-threshold.png
and docs/alpha-matte.png.

The picture is drawn here: an orange ball with an anti-aliased edge, a soft
yellow glow around it and a blurred shadow below, on a transparent
background, its channels rounded to steps of 16 and its alpha to 16
levels, so that it fits in the colour table whichever way its alpha is
decided. The project's own vorlent-convert (built natively into
build/native when no converter is given) converts it without options, with
--alpha-threshold 128 and with --matte over the background colour, and each
sprite is drawn as a game shows it over that background: its transparent
pixels (the palette's pure green entry) show the background. The picture
itself is drawn over the same background, as it is meant to look. All four
are enlarged 3 times. Needs python3-pil.

    /usr/bin/python3 scripts/draw-alpha.py [VORLENT-CONVERT]
"""
import os
import struct
import subprocess
import sys
import tempfile

from PIL import Image, ImageDraw, ImageFilter

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "lib"))
from project_converter import ROOT, converter  # noqa: E402

SIZE, SCALE = 72, 3
BACKGROUND = (0x34, 0x49, 0x5E)
MATTE = "%02x%02x%02x" % BACKGROUND



def glowing_ball():
    """The picture: every alpha from 0 to 255 somewhere in it."""
    centre = SIZE / 2 - 4
    picture = Image.new("RGBA", (SIZE, SIZE), (0, 0, 0, 0))
    # The shadow: a black ellipse below the ball, blurred.
    shadow = Image.new("L", (SIZE, SIZE), 0)
    ImageDraw.Draw(shadow).ellipse((centre - 16, centre + 18, centre + 24, centre + 30), fill=150)
    shadow = shadow.filter(ImageFilter.GaussianBlur(4))
    picture = Image.alpha_composite(picture, Image.merge("RGBA", (*Image.new("RGB", (SIZE, SIZE)).split(), shadow)))
    # The glow: yellow, fading from the ball outwards.
    glow = Image.new("RGBA", (SIZE, SIZE), (0, 0, 0, 0))
    for y in range(SIZE):
        for x in range(SIZE):
            distance = ((x + 0.5 - centre) ** 2 + (y + 0.5 - centre) ** 2) ** 0.5
            fade = max(0.0, 1 - (distance - 12) / 18)
            glow.putpixel((x, y), (255, 220, 90, round(210 * min(1.0, fade) ** 2)))
    picture = Image.alpha_composite(picture, glow)
    # The ball, drawn 4 times larger and scaled down for its soft edge.
    large = Image.new("RGBA", (SIZE * 4, SIZE * 4), (0, 0, 0, 0))
    ImageDraw.Draw(large).ellipse(
        (4 * (centre - 13), 4 * (centre - 13), 4 * (centre + 13), 4 * (centre + 13)), fill=(230, 110, 30, 255))
    picture = Image.alpha_composite(picture, large.resize((SIZE, SIZE), Image.LANCZOS))
    # Few enough colours for the table whichever way their alpha is
    # decided, so that the pictures show the options, not --reduce: each
    # channel in steps of 16, alpha in 16 levels from 0 to 255.
    picture.putdata([tuple(min(255, round(c / 16) * 16) for c in pixel[:3]) + (round(pixel[3] / 17) * 17,)
                     for pixel in picture.getdata()])
    return picture


def sprite_over_background(path):
    """The sprite's frame as a reader shows it: the palette at the header's
    offset, the first pure green entry transparent."""
    data = open(path, "rb").read()
    palette_offset = struct.unpack_from("<I", data, 16)[0]
    width, height = struct.unpack_from("<HH", data, 24)
    frame_offset = struct.unpack_from("<I", data, 32)[0] & 0x7FFFFFFF
    colours = [tuple(data[palette_offset + 4 * v:palette_offset + 4 * v + 3][::-1]) for v in range(256)]
    transparent = colours.index((0, 255, 0))
    colours[transparent] = BACKGROUND
    picture = Image.frombytes("P", (width, height), data[frame_offset:frame_offset + width * height])
    picture.putpalette(b"".join(bytes(c) for c in colours))
    return picture.convert("RGB")


def save(picture, name):
    picture.resize((SIZE * SCALE, SIZE * SCALE), Image.NEAREST).save(os.path.join(ROOT, "docs", name), optimize=True)


def main():
    program = converter()
    ball = glowing_ball()
    save(Image.alpha_composite(Image.new("RGBA", ball.size, BACKGROUND + (255,)), ball).convert("RGB"),
         "alpha-source.png")
    with tempfile.TemporaryDirectory() as folder:
        source = os.path.join(folder, "ball.png")
        ball.save(source)
        for name, options in (("plain", []), ("threshold", ["--alpha-threshold", "128"]),
                              ("matte", ["--matte", MATTE])):
            sprite = os.path.join(folder, name + ".bam")
            answer = subprocess.run([program, *options, "-o", sprite, source], capture_output=True, text=True)
            if answer.returncode != 0:
                sys.exit(f"vorlent-convert {' '.join(options)} answered {answer.returncode}: {answer.stderr}")
            print(f"{' '.join(options) or 'no option'}: {answer.stderr.strip() or 'no warning'}")
            save(sprite_over_background(sprite), f"alpha-{name}.png")


if __name__ == "__main__":
    main()
