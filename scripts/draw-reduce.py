#!/usr/bin/python3
"""Draws the README's pictures of a photograph converted with --exact,
reduced and reduced with dithering: docs/reduce-source.png, docs/reduce-none.png,
docs/reduce-plain.png and docs/reduce-dither.png.

The photograph is LadyBird.jpg of Debian's mate-backgrounds package
(fetched with `apt-get download`), scaled to 320 pixels wide. The project's
own vorlent-convert (built natively into build/native when no converter is
given) converts it three ways, and each sprite is drawn as a reader of the
BAM V1 layout shows it, pure green included. Needs python3-pil.

    /usr/bin/python3 scripts/draw-reduce.py [VORLENT-CONVERT]
"""
import glob
import os
import struct
import subprocess
import sys
import tempfile

from PIL import Image

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "lib"))
from project_converter import ROOT, converter  # noqa: E402

WIDTH = 320


def sprite_picture(path):
    """The sprite's frame through the palette at the header's palette offset."""
    data = open(path, "rb").read()
    palette_offset = struct.unpack_from("<I", data, 16)[0]
    width, height = struct.unpack_from("<HH", data, 24)
    frame_offset = struct.unpack_from("<I", data, 32)[0] & 0x7FFFFFFF
    palette = b"".join(data[palette_offset + 4 * v:palette_offset + 4 * v + 3][::-1] for v in range(256))
    picture = Image.frombytes("P", (width, height), data[frame_offset:frame_offset + width * height])
    picture.putpalette(palette)
    return picture.convert("RGB")


def main():
    program = converter()
    with tempfile.TemporaryDirectory() as folder:
        subprocess.run(["apt-get", "download", "mate-backgrounds"], cwd=folder, check=True, capture_output=True)
        subprocess.run(["dpkg-deb", "-x", glob.glob(os.path.join(folder, "*.deb"))[0], folder], check=True)
        photo = Image.open(os.path.join(folder, "usr/share/backgrounds/mate/nature/LadyBird.jpg")).convert("RGB")
        photo = photo.resize((WIDTH, round(photo.height * WIDTH / photo.width)), Image.LANCZOS)
        source = os.path.join(folder, "photo.png")
        photo.save(source)
        photo.save(os.path.join(ROOT, "docs", "reduce-source.png"), optimize=True)
        for name, options, status in (("none", ["--exact"], 3), ("plain", ["--reduce"], 0), ("dither", ["--dither"], 0)):
            sprite = os.path.join(folder, name + ".bam")
            answered = subprocess.run([program, *options, "-o", sprite, source]).returncode
            if answered != status:
                sys.exit(f"vorlent-convert {' '.join(options)} answered {answered}, not {status}")
            sprite_picture(sprite).save(os.path.join(ROOT, "docs", f"reduce-{name}.png"), optimize=True)


if __name__ == "__main__":
    main()
