#!/usr/bin/env python3
"""Whole processes: a batch of small pictures converted on one thread and on
every core, in interleaved rounds, and the outputs compared byte for byte.

    batch_bench.py BUILD_BIN ROUNDS [PICTURES [SIDE]]

PICTURES (default 1000) sprites of SIDE x SIDE (default 64) as RGBA PNGs, each of its own
few colours with soft edges, saved with Pillow. Every round runs
`vorlent-convert -j 1 -d OUT *.png` and `vorlent-convert -d OUT *.png` (one
thread for each core) one after the other, into fresh folders, so whatever
slows the machine in a round slows both. Printed: medians of the wall time
and of the peak memory, and the ratio of the times.
"""
import filecmp
import os
import random
import shutil
import sys
import tempfile

from PIL import Image, ImageDraw

# Whole processes timed as the other benchmarks time them.
from formats_bench import median, run


def pictures(folder, count, side):
    rng = random.Random(7)
    names = []
    for n in range(count):
        image = Image.new('RGBA', (side, side), (0, 0, 0, 0))
        draw = ImageDraw.Draw(image)
        for _ in range(6):
            x, y = rng.randrange(side * 3 // 4), rng.randrange(side * 3 // 4)
            colour = (rng.randrange(256), rng.randrange(256), rng.randrange(256), rng.choice((255, 255, 160)))
            draw.ellipse((x, y, x + rng.randrange(side // 8, side // 4), y + rng.randrange(side // 8, side // 4)),
                         fill=colour)
        name = os.path.join(folder, 'sprite%04d.png' % n)
        image.save(name)
        names.append(name)
    return names


def same_tree(a, b):
    compared = filecmp.dircmp(a, b)
    if compared.left_only or compared.right_only or compared.diff_files:
        return False
    return all(filecmp.cmp(os.path.join(a, f), os.path.join(b, f), shallow=False) for f in compared.common_files)


def main():
    build, rounds = sys.argv[1], int(sys.argv[2])
    count = int(sys.argv[3]) if len(sys.argv) > 3 else 1000
    side = int(sys.argv[4]) if len(sys.argv) > 4 else 64
    converter = os.path.join(build, 'cli', 'vorlent-convert')
    scratch = tempfile.mkdtemp(prefix='vorlent-batch-', dir=os.environ.get('VORLENT_BENCH_DIR'))
    try:
        art = os.path.join(scratch, 'art')
        os.mkdir(art)
        sources = pictures(art, count, side)
        cores = os.cpu_count() or 1
        times = {'one': [], 'every': []}
        memory = {'one': [], 'every': []}
        for r in range(rounds):
            for kind, workers in (('one', ['-j', '1']), ('every', [])):
                out = os.path.join(scratch, '%s-%d' % (kind, r))
                # The pictures' own colours, as the figures before the
                # default reduction were taken; soft edges warn, and 3 is a
                # run that converted everything.
                elapsed, peak = run([converter, '--exact'] + workers + ['-d', out] + sources, accepted=(0, 3))
                times[kind].append(elapsed)
                memory[kind].append(peak)
            if not same_tree(os.path.join(scratch, 'one-%d' % r), os.path.join(scratch, 'every-%d' % r)):
                sys.exit('the outputs of one thread and of every core differ')
            shutil.rmtree(os.path.join(scratch, 'one-%d' % r))
            shutil.rmtree(os.path.join(scratch, 'every-%d' % r))
        one, every = median(times['one']), median(times['every'])
        print('batch of %d PNGs of %d x %d, %d cores, medians of %d rounds:' % (count, side, side, cores, rounds))
        print('  one thread (-j 1):   %6.2f s  %6.1f MiB' % (one, median(memory['one']) / 1024))
        print('  one per core:        %6.2f s  %6.1f MiB' % (every, median(memory['every']) / 1024))
        print('  ratio:               %6.2f  (outputs identical)' % (every / one))
    finally:
        shutil.rmtree(scratch)


if __name__ == '__main__':
    main()
