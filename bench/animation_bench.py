#!/usr/bin/env python3
"""Time and peak memory of a sprite of many frames, against one frame.

    python3 bench/animation_bench.py VORLENT-CONVERT [FRAMES [SIDE]]

draws FRAMES (1000) distinct PNG images of SIDE x SIDE (512) pixels in a
scratch folder (a disc that moves over a transparent field, above a bar;
200 colours in all, so the exact table holds them) and converts, three
times each, one of them alone and all of them into one sprite with
--frames, with and without --reduce, through /usr/bin/time. It prints the
median wall time and peak resident memory of each.
"""
import os
import statistics
import subprocess
import sys
import tempfile

from PIL import Image, ImageDraw


def draw(folder, frames, side):
    names = []
    for i in range(frames):
        image = Image.new("RGBA", (side, side), (0, 0, 0, 0))
        draw = ImageDraw.Draw(image)
        x, y = i % (side * 3 // 4), (i // (side * 3 // 4)) * (side // 8)
        draw.ellipse((x, side // 5 + y, x + side // 5, side * 3 // 5 + y), fill=(200, i % 100 + 20, 40, 255))
        draw.rectangle((0, side * 13 // 16, side - 1, side - 1), fill=(30, 30, i % 100 + 100, 255))
        name = os.path.join(folder, "f%05d.png" % i)
        image.save(name, compress_level=1)
        names.append(name)
    return names


def measure(command):
    runs = []
    for _ in range(3):
        result = subprocess.run(["/usr/bin/time", "-f", "%e %M"] + command, capture_output=True, text=True)
        if result.returncode not in (0, 3):
            sys.exit("failed: %s\n%s" % (" ".join(command), result.stderr))
        seconds, kib = result.stderr.strip().splitlines()[-1].split()
        runs.append((float(seconds), int(kib)))
    return statistics.median(r[0] for r in runs), statistics.median(r[1] for r in runs)


def main():
    convert = sys.argv[1]
    frames = int(sys.argv[2]) if len(sys.argv) > 2 else 1000
    side = int(sys.argv[3]) if len(sys.argv) > 3 else 512
    with tempfile.TemporaryDirectory() as folder:
        names = draw(folder, frames, side)
        out = os.path.join(folder, "out.bam")
        cases = [
            ("one frame", [convert, "--frames", "-f", "-o", out, names[0]]),
            ("%d frames" % frames, [convert, "--frames", "-f", "-o", out] + names),
            ("one frame, --reduce", [convert, "--reduce", "--frames", "-f", "-o", out, names[0]]),
            ("%d frames, --reduce" % frames, [convert, "--reduce", "--frames", "-f", "-o", out] + names),
        ]
        print("| job | wall time, median of 3 | peak memory |")
        print("|---|---|---|")
        for name, command in cases:
            seconds, kib = measure(command)
            print("| %s | %.2f s | %.1f MiB |" % (name, seconds, kib / 1024))


if __name__ == "__main__":
    main()
