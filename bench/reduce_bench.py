#!/usr/bin/python3
"""Colour reduction compared, on the same pictures, side by side in one run:
vorlent-convert --reduce (and --dither) against pngquant at 253 colours
(without and with its dithering) and Pillow's quantize(253).

For each picture and each tool it prints the mean CIEDE2000 difference of
the reduced picture from the source, the median wall time of whole
processes (each run REPETITIONS times, default 3) and the peak resident
memory (/usr/bin/time -v), also per pixel of the picture.

The pictures come from Debian's packages (fetched with `apt-get download`,
unpacked here, scaled to 1024 pixels wide): photographs of
mate-backgrounds, and rendered artwork of mate-backgrounds,
gnome-backgrounds and desktop-base, with a plasma drawn here besides. Each
picture's package and its version are printed before the table. The sprite
is read back as a reader of the BAM V1 layout shows it: place 0 is pure
green and stands for transparency, which these pictures do not have.

Needs Debian's python3-numpy, python3-pil, pngquant and time
(scripts/install-deps.sh reduce-bench), and /usr/bin/python3, which has
them.

    /usr/bin/python3 bench/reduce_bench.py [--keep FOLDER] BUILD_FOLDER [REPETITIONS]

BUILD_FOLDER holds cli/vorlent-convert, built as Release. With --keep, the
scaled pictures are also left in FOLDER, to be timed by other means.
"""
import argparse
import glob
import math
import os
import re
import shutil
import statistics
import struct
import subprocess
import sys
import tempfile

import numpy as np
from PIL import Image

MATE = "usr/share/backgrounds/mate/"
# (package, file in it), the photographs first, then the rendered artwork.
PICTURES = [
    ("mate-backgrounds", MATE + "nature/LadyBird.jpg"),
    ("mate-backgrounds", MATE + "nature/YellowFlower.jpg"),
    ("mate-backgrounds", MATE + "nature/Garden.jpg"),
    ("mate-backgrounds", MATE + "nature/RainDrops.jpg"),
    ("mate-backgrounds", MATE + "nature/Dune.jpg"),
    ("mate-backgrounds", MATE + "nature/Storm.jpg"),
    ("mate-backgrounds", MATE + "nature/TwoWings.jpg"),
    ("mate-backgrounds", MATE + "nature/Wood.jpg"),
    ("mate-backgrounds", MATE + "abstract/Gulp.png"),
    ("mate-backgrounds", MATE + "abstract/Elephants.jpg"),
    ("gnome-backgrounds", "usr/share/backgrounds/gnome/adwaita-l.webp"),
    ("desktop-base", "usr/share/desktop-base/softwaves-theme/grub/grub-16x9.png"),
]
WIDTH = 1024


def srgb_to_lab(rgb):
    """Rows of 8-bit sRGB to CIE L*a*b* (D65)."""
    c = rgb.astype(np.float64) / 255.0
    linear = np.where(c <= 0.04045, c / 12.92, ((c + 0.055) / 1.055) ** 2.4)
    m = np.array([[0.4124564, 0.3575761, 0.1804375], [0.2126729, 0.7151522, 0.0721750],
                  [0.0193339, 0.1191920, 0.9503041]])
    xyz = linear @ m.T / np.array([0.95047, 1.0, 1.08883])
    f = np.where(xyz > (6 / 29) ** 3, np.cbrt(xyz), xyz / (3 * (6 / 29) ** 2) + 4 / 29)
    return np.stack([116 * f[:, 1] - 16, 500 * (f[:, 0] - f[:, 1]), 200 * (f[:, 1] - f[:, 2])], axis=1)


def ciede2000(lab1, lab2):
    """CIEDE2000 colour difference of each pair (Sharma, Wu and Dalal 2005)."""
    l1, a1, b1 = lab1.T
    l2, a2, b2 = lab2.T
    c1 = np.hypot(a1, b1)
    c2 = np.hypot(a2, b2)
    c_mean7 = ((c1 + c2) / 2) ** 7
    g = 0.5 * (1 - np.sqrt(c_mean7 / (c_mean7 + 25.0 ** 7)))
    a1p, a2p = (1 + g) * a1, (1 + g) * a2
    c1p, c2p = np.hypot(a1p, b1), np.hypot(a2p, b2)
    h1p = np.degrees(np.arctan2(b1, a1p)) % 360
    h2p = np.degrees(np.arctan2(b2, a2p)) % 360
    dl = l2 - l1
    dc = c2p - c1p
    dh = h2p - h1p
    dh = np.where(dh > 180, dh - 360, np.where(dh < -180, dh + 360, dh))
    dh = np.where(c1p * c2p == 0, 0, dh)
    dH = 2 * np.sqrt(c1p * c2p) * np.sin(np.radians(dh / 2))
    l_mean = (l1 + l2) / 2
    c_mean = (c1p + c2p) / 2
    h_sum = h1p + h2p
    h_mean = np.where(np.abs(h1p - h2p) > 180, np.where(h_sum < 360, h_sum + 360, h_sum - 360), h_sum) / 2
    h_mean = np.where(c1p * c2p == 0, h_sum, h_mean)
    t = (1 - 0.17 * np.cos(np.radians(h_mean - 30)) + 0.24 * np.cos(np.radians(2 * h_mean)) +
         0.32 * np.cos(np.radians(3 * h_mean + 6)) - 0.20 * np.cos(np.radians(4 * h_mean - 63)))
    sl = 1 + 0.015 * (l_mean - 50) ** 2 / np.sqrt(20 + (l_mean - 50) ** 2)
    sc = 1 + 0.045 * c_mean
    sh = 1 + 0.015 * c_mean * t
    c_mean7p = c_mean ** 7
    rt = (-2 * np.sqrt(c_mean7p / (c_mean7p + 25.0 ** 7)) *
          np.sin(np.radians(60 * np.exp(-(((h_mean - 275) / 25) ** 2)))))
    return np.sqrt((dl / sl) ** 2 + (dc / sc) ** 2 + (dH / sh) ** 2 + rt * (dc / sc) * (dH / sh))


def check_ciede2000():
    """Two pairs of Sharma's published test data, so a slip shows at once."""
    pairs = [((50.0, 2.6772, -79.7751), (50.0, 0.0, -82.7485), 2.0425),
             ((50.0, 2.5, 0.0), (73.0, 25.0, -18.0), 27.1492)]
    for first, second, expected in pairs:
        got = ciede2000(np.array([first]), np.array([second]))[0]
        assert abs(got - expected) < 1e-4, (first, second, got, expected)


def sprite_rgb(path):
    """The frame of a sprite file as rows of red, green, blue."""
    data = open(path, "rb").read()
    palette_offset = struct.unpack_from("<I", data, 16)[0]
    width, height = struct.unpack_from("<HH", data, 24)
    frame_offset = struct.unpack_from("<I", data, 32)[0] & 0x7FFFFFFF
    palette = np.frombuffer(data, np.uint8, 1024, palette_offset).reshape(256, 4)[:, [2, 1, 0]]
    frame = np.frombuffer(data, np.uint8, width * height, frame_offset)
    return palette[frame]


def timed(command, repetitions):
    """Median wall seconds and the largest peak resident KiB of the runs."""
    seconds, peaks = [], []
    for _ in range(repetitions):
        run = subprocess.run(["/usr/bin/time", "-v"] + command, capture_output=True, text=True)
        if run.returncode != 0:
            sys.exit(f"{command} failed ({run.returncode}):\n{run.stderr}")
        wall = re.search(r"Elapsed \(wall clock\) time.*: (?:(\d+):)?(\d+):([\d.]+)", run.stderr)
        hours, minutes, secs = wall.groups()
        seconds.append(int(hours or 0) * 3600 + int(minutes) * 60 + float(secs))
        peaks.append(int(re.search(r"Maximum resident set size \(kbytes\): (\d+)", run.stderr).group(1)))
    return statistics.median(seconds), max(peaks)


def plasma(path, width=1024, height=640):
    """Sums of sines over the picture: smooth, and nearly every pixel its own colour."""
    y, x = np.mgrid[0:height, 0:width].astype(np.float64)
    v = np.sin(x / 37) + np.sin(y / 23) + np.sin((x + y) / 51) + np.sin(np.hypot(x - 500, y - 300) / 29)
    rgb = np.stack([np.sin(v * math.pi / 2), np.sin(v * math.pi / 2 + 2.1), np.sin(v * math.pi / 2 + 4.2)], axis=2)
    Image.fromarray(((rgb + 1) * 127.5).astype(np.uint8)).save(path)


def pictures(folder):
    """The benchmark's pictures as PNG files in `folder`: (name, where it came from, path)."""
    unpacked = {}
    for package in sorted({package for package, _ in PICTURES}):
        download = os.path.join(folder, "download", package)
        os.makedirs(download)
        subprocess.run(["apt-get", "download", package], cwd=download, check=True, capture_output=True)
        deb = glob.glob(os.path.join(download, "*.deb"))[0]
        subprocess.run(["dpkg-deb", "-x", deb, download], check=True)
        version = subprocess.run(["dpkg-deb", "-f", deb, "Version"], check=True, capture_output=True,
                                 text=True).stdout.strip()
        unpacked[package] = (download, f"{package} {version}")
    made = []
    for package, name in PICTURES:
        download, source = unpacked[package]
        picture = Image.open(os.path.join(download, name)).convert("RGB")
        picture = picture.resize((WIDTH, round(picture.height * WIDTH / picture.width)), Image.LANCZOS)
        path = os.path.join(folder, os.path.splitext(os.path.basename(name))[0] + ".png")
        # Pictures of the same name in two packages keep apart.
        if any(path == other for _, _, other in made):
            path = os.path.join(folder, package + "-" + os.path.basename(path))
        picture.save(path)
        made.append((os.path.basename(path), f"{source}: /{name}", path))
    path = os.path.join(folder, "Plasma.png")
    plasma(path)
    made.append(("Plasma.png", "drawn here", path))
    return made


def main():
    parser = argparse.ArgumentParser(usage=__doc__)
    parser.add_argument("--keep")
    parser.add_argument("build")
    parser.add_argument("repetitions", type=int, nargs="?", default=3)
    arguments = parser.parse_args()
    convert = os.path.abspath(os.path.join(arguments.build, "cli", "vorlent-convert"))
    repetitions = arguments.repetitions
    check_ciede2000()
    pillow = ("import sys\nfrom PIL import Image\n"
              "Image.open(sys.argv[1]).convert('RGB').quantize(253).save(sys.argv[2])\n")
    tools = [
        ("vorlent --reduce", lambda s, o: [convert, "--reduce", "-o", o + ".bam", s], ".bam"),
        ("pngquant 253 --nofs", lambda s, o: ["pngquant", "--nofs", "--force", "--output", o + ".png", "253", s],
         ".png"),
        ("vorlent --dither", lambda s, o: [convert, "--dither", "-o", o + ".bam", s], ".bam"),
        ("pngquant 253", lambda s, o: ["pngquant", "--force", "--output", o + ".png", "253", s], ".png"),
        ("Pillow quantize(253)", lambda s, o: ["/usr/bin/python3", "-c", pillow, s, o + ".png"], ".png"),
    ]
    with tempfile.TemporaryDirectory() as folder:
        made = pictures(folder)
        for name, source, path in made:
            print(f"{name}: {source}")
            if arguments.keep:
                os.makedirs(arguments.keep, exist_ok=True)
                shutil.copy(path, arguments.keep)
        print()
        print(f"| picture | tool | mean CIEDE2000 | time (s, median of {repetitions}) | peak memory (MiB) | "
              f"bytes per pixel |")
        print("|---|---|---:|---:|---:|---:|")
        for name, _, source in made:
            original = np.asarray(Image.open(source).convert("RGB")).reshape(-1, 3)
            original_lab = srgb_to_lab(original)
            size = Image.open(source).size
            pixels = size[0] * size[1]
            for tool, command, extension in tools:
                out = os.path.join(folder, "out")
                seconds, peak = timed(command(source, out), repetitions)
                if extension == ".bam":
                    reduced = sprite_rgb(out + extension)
                else:
                    reduced = np.asarray(Image.open(out + extension).convert("RGB")).reshape(-1, 3)
                error = ciede2000(original_lab, srgb_to_lab(reduced)).mean()
                print(f"| {name} {size[0]}x{size[1]} | {tool} | {error:.3f} | {seconds:.3f} | {peak / 1024:.1f} | "
                      f"{peak * 1024 / pixels:.1f} |", flush=True)


if __name__ == "__main__":
    main()
