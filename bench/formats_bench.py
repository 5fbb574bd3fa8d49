#!/usr/bin/env python3
"""Whole processes, one picture saved many ways: how long vorlent-convert takes
and how much memory above its idle self, against each format's floor.

    formats_bench.py BUILD_BIN ROUNDS [SIDE]

The picture is SIDE x SIDE (default 4096) of 200 colours in blocks of 8 x 8,
saved with Pillow as a 24-bit and a 32-bit bitmap and as an RGB and an RGBA
PNG (a fifth of the RGBA pixels partly transparent, a fifth transparent),
and as bitmaps of 16, 8, 4 and 1 bits (the last two with 16 and 2 of the
colours), and run-length coded at 8 and 4 bits.
Every round runs, for every format, its floor, the converter, and for a PNG
Pillow only opening and decoding it, one after another, so whatever slows
the machine in a round slows all of them. The floor of a bitmap is
vorlent-floor (reading it and writing an output of the right size, nothing
computed); the floor of a PNG is vorlent-png-decode (libspng's bare row
decode, every row thrown away). Printed: medians of the rounds.
"""
import os
import random
import shutil
import struct
import subprocess
import sys
import tempfile
import time

from PIL import Image


def picture(side):
    rng = random.Random(24)
    colours = [(rng.randrange(256), rng.randrange(256), rng.randrange(256)) for _ in range(200)]
    blocks = side // 8
    tile = bytes(rng.randrange(200) for _ in range(blocks * blocks))
    rows = []
    for y in range(side):
        base = (y // 8) * blocks
        rows.append(bytes(tile[base + x // 8] for x in range(side)) if y % 8 == 0 else rows[-1])
    indices = Image.frombytes('P', (side, side), b''.join(rows))
    indices.putpalette([c for colour in colours for c in colour])
    return indices


def run(arguments, accepted=(0,)):
    """Wall time and peak memory (KiB) of one process; exits unless its
    status is one of `accepted`."""
    # The peak as /usr/bin/time reports it: a child of this process would
    # count this process's pages as its own until it starts its program.
    with tempfile.NamedTemporaryFile('r') as report:
        start = time.monotonic()
        status = subprocess.call(['/usr/bin/time', '-f', '%M', '-o', report.name] + arguments,
                                 stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        elapsed = time.monotonic() - start
        if status not in accepted:
            sys.exit('%s failed (status %d)' % (arguments[0], status))
        return elapsed, int(report.read().split()[-1])


def median(values):
    values = sorted(values)
    n = len(values)
    return values[n // 2] if n % 2 else (values[n // 2 - 1] + values[n // 2]) / 2


SOURCES = [('24-bit bitmap', 'pic24.bmp'), ('32-bit bitmap', 'pic32.bmp'), ('RGB PNG', 'rgb.png'),
           ('RGBA PNG', 'rgba.png'), ('16-bit bitmap', 'pic16.bmp'), ('8-bit bitmap', 'pic8.bmp'),
           ('4-bit bitmap', 'pic4.bmp'), ('1-bit bitmap', 'pic1.bmp'), ('8-bit run-length bitmap', 'pic8rle.bmp'),
           ('4-bit run-length bitmap', 'pic4rle.bmp')]


def bitmap(path, side, depth, palette, pixels, compression=0):
    """A bottom-up bitmap with a 40-byte header; `pixels` are its rows, packed,
    or its run-length coded data."""
    offset = 54 + 4 * len(palette)
    with open(path, 'wb') as f:
        f.write(b'BM' + struct.pack('<IHHIIiiHHIIiiII', offset + len(pixels), 0, 0, offset, 40, side, side, 1, depth,
                                    compression, len(pixels), 0, 0, len(palette), 0))
        f.write(b''.join(bytes((b, g, r, 0)) for r, g, b in palette))
        f.write(pixels)


def run_length(indices, side, four_bits):
    """The run-length coding of rows of `side` indices: runs of up to 255
    equal pixels (at 4 bits, a byte of the index twice), a line end after
    each row, the bitmap's end after the last."""
    coded = bytearray()
    for y in range(side):
        row = indices[y * side:(y + 1) * side]
        x = 0
        while x < side:
            value = row[x]
            count = 1
            while x + count < side and count < 255 and row[x + count] == value:
                count += 1
            coded += bytes((count, value << 4 | value if four_bits else value))
            x += count
        coded += b'\0\0'
    return bytes(coded[:-2] + b'\0\1')


def save(folder, side):
    """The picture in every format; the bitmaps of 16 bits and fewer, which
    Pillow does not write, are packed here from the picture's indices."""
    image = picture(side)
    rgb = image.convert('RGB')
    alpha = Image.frombytes('L', (side, side), bytes((255, 255, 255, 128, 0)[(x // 8 + x // 64) % 5]
                                                     for x in range(side)) * side)
    rgba = rgb.copy()
    rgba.putalpha(alpha)
    for (_, name), saved in zip(SOURCES, (rgb, rgba, rgb, rgba)):
        saved.save(os.path.join(folder, name))
    palette = [tuple(image.getpalette()[3 * k:3 * k + 3]) for k in range(200)]
    indices = image.tobytes()
    # 5-5-5, low byte first.
    packed = [r >> 3 << 10 | g >> 3 << 5 | b >> 3 for r, g, b in palette] + [0] * 56
    pixels16 = bytearray(2 * len(indices))
    pixels16[0::2] = indices.translate(bytes(v & 0xFF for v in packed))
    pixels16[1::2] = indices.translate(bytes(v >> 8 for v in packed))
    bitmap(os.path.join(folder, 'pic16.bmp'), side, 16, [], bytes(pixels16))
    bitmap(os.path.join(folder, 'pic8.bmp'), side, 8, palette, indices)
    low = indices.translate(bytes(k % 16 for k in range(256)))
    high = low.translate(bytes((k << 4) & 0xFF for k in range(256)))
    pixels4 = bytes(h | l for h, l in zip(high[0::2], low[1::2]))
    bitmap(os.path.join(folder, 'pic4.bmp'), side, 4, palette[:16], pixels4)
    bitmap(os.path.join(folder, 'pic8rle.bmp'), side, 8, palette, run_length(indices, side, False), 1)
    bitmap(os.path.join(folder, 'pic4rle.bmp'), side, 4, palette[:16], run_length(low, side, True), 2)
    bits = indices.translate(bytes(k % 2 for k in range(256)))
    pixels1 = bytes(sum(bits[i + k] << (7 - k) for k in range(8)) for i in range(0, len(bits), 8))
    bitmap(os.path.join(folder, 'pic1.bmp'), side, 1, palette[:2], pixels1)


def main():
    if len(sys.argv) == 4 and sys.argv[1] == '--save':
        return save(sys.argv[2], int(sys.argv[3]))
    if len(sys.argv) not in (3, 4):
        sys.exit(__doc__)
    bin_dir, rounds = sys.argv[1], int(sys.argv[2])
    side = int(sys.argv[3]) if len(sys.argv) == 4 else 4096
    convert = os.path.join(bin_dir, 'cli', 'vorlent-convert')
    floor = os.path.join(bin_dir, 'bench', 'vorlent-floor')
    png_decode = os.path.join(bin_dir, 'bench', 'vorlent-png-decode')
    folder = tempfile.mkdtemp(prefix='vorlent-formats-', dir=os.environ.get('VORLENT_BENCH_DIR'))
    try:
        # Saved by a child of its own: a process this large would lend its
        # peak to the children it starts before they start their programs.
        subprocess.run([sys.executable, __file__, '--save', folder, str(side)], check=True)
        output = os.path.join(folder, 'out.bam')
        idle = median([run([convert, '--help'])[1] for _ in range(3)])
        programs = {}
        for round_number in range(rounds + 1):  # round 0 only warms the caches
            for label, name in SOURCES:
                source = os.path.join(folder, name)
                steps = [('convert', [convert, '-o', output, source])]
                if name.endswith('.bmp'):
                    steps.insert(0, ('floor', [floor, source, output, str(1064 + side * side)]))
                else:
                    steps.insert(0, ('floor', [png_decode, source]))
                    steps.append(('pillow', [sys.executable, '-c',
                                             'import sys; from PIL import Image; Image.open(sys.argv[1]).load()',
                                             source]))
                for step, arguments in steps:
                    result = run(arguments)
                    if round_number > 0:
                        programs.setdefault((label, step), []).append(result)
        print('%d x %d, 200 colours, medians of %d interleaved rounds; convert idle (--help) %d KiB'
              % (side, side, rounds, idle))
        print('| source | file | floor | convert | convert/floor | peak | above idle | Pillow decode | Pillow peak |')
        print('|---|---|---|---|---|---|---|---|---|')
        for label, name in SOURCES:
            size = os.path.getsize(os.path.join(folder, name)) / 2**20
            floor_runs = programs[(label, 'floor')]
            convert_runs = programs[(label, 'convert')]
            ratio = median([c[0] / f[0] for c, f in zip(convert_runs, floor_runs)])
            peak = median([c[1] for c in convert_runs])
            pillow = programs.get((label, 'pillow'))
            pillow_text = ('%.3f s | %.0f MiB' % (median([p[0] for p in pillow]), median([p[1] for p in pillow]) / 1024)
                           if pillow else '| ')
            print('| %s | %.1f MiB | %.3f s | %.3f s | %.2f | %.1f MiB | %.1f MiB | %s |'
                  % (label, size, median([f[0] for f in floor_runs]), median([c[0] for c in convert_runs]), ratio,
                     peak / 1024, (peak - idle) / 1024, pillow_text))
    finally:
        shutil.rmtree(folder)


if __name__ == '__main__':
    main()
