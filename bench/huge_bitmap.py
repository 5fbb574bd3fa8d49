#!/usr/bin/env python3
"""A very large image for a conversion run by hand, and a check of its output.

    huge_bitmap.py make WIDTH HEIGHT SOURCE [FORMAT]   writes the image
    huge_bitmap.py check WIDTH HEIGHT SPRITE [FORMAT]  samples rows of its converted sprite

FORMAT is bmp24 (the default: a sparse bottom-up 24-bit bitmap), bmp32 (the
same as a 32-bit bitmap) or png (an RGBA PNG image, top row first, written
in pieces: one row at a time through one zlib stream, so no more than a
row is ever held). The project's vorlent-fixtures writes it: the one the
benchmark's build folder holds (`cmake --build --preset bench`), or the one
VORLENT_FIXTURES names. The image is black (in a bitmap the holes of a
sparse file, so it takes little disk) except for three rows of the file:
row 5 runs through 250 colours, the middle row the same colours shifted,
and the last row starts with a colour seen nowhere before, which therefore
only reaches the colour table after every other pixel. The check reads the
head and about fifty rows of the sprite and compares them with what those
rows must hold.
"""
import os
import struct
import subprocess
import sys

ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))


def colour(k):  # 250 colours, neither black nor green
    return bytes([k % 250 + 1, 7, 9])


LATE_COLOUR = bytes([50, 100, 200])


def make(w, h, path, kind='bmp24'):
    """The image comes from the project's vorlent-fixtures (VORLENT_FIXTURES,
    or the one the benchmark's build folder holds)."""
    fixtures = os.environ.get('VORLENT_FIXTURES') or os.path.join(ROOT, 'build', 'bench', 'tests', 'support',
                                                                   'vorlent-fixtures')
    subprocess.run([fixtures, 'huge-image', str(w), str(h), path, kind], check=True)


def check(w, h, path, kind='bmp24'):
    size = os.path.getsize(path)
    assert size == 1064 + w * h, ('size', size, 1064 + w * h)
    with open(path, 'rb') as f:
        head = f.read(1064)
        assert head[:8] == b'BAM V1  ', 'signature'
        assert struct.unpack('<HH', head[24:28]) == (w, h), 'frame size'
        # Green and black are preset at 0 and 1; the 250 colours take 2 to
        # 251 in the order row 5 shows them; the late colour takes 252.
        for k in range(250):
            assert head[40 + 4 * (2 + k):44 + 4 * (2 + k)] == colour(k) + b'\0', ('position', 2 + k)
        assert head[40 + 4 * 252:44 + 4 * 252] == LATE_COLOUR + b'\0', 'position 252'
        value = lambda k: k % 250 + 3
        expected = {
            5: bytes(value(x) for x in range(w)),
            h // 2: bytes(value(x + 17) for x in range(w)),
            h - 1: bytes([253] * 3) + bytes(value(x) for x in range(3, w)),
        }
        samples = sorted({0, 1, 4, 5, 6, h // 2 - 1, h // 2, h // 2 + 1, h - 2, h - 1} |
                         {i * 7919 % h for i in range(40)})
        for r in samples:
            # Bottom-up bitmaps: file row r is frame row h - 1 - r.
            f.seek(1064 + (r if kind == 'png' else h - 1 - r) * w)
            assert f.read(w) == expected.get(r, bytes([2]) * w), ('row', r)
    print('%s: head and %d sampled rows as expected' % (path, len(samples)))


if __name__ == '__main__':
    if len(sys.argv) not in (5, 6) or sys.argv[1] not in ('make', 'check'):
        sys.exit(__doc__)
    if len(sys.argv) == 6 and sys.argv[5] not in ('bmp24', 'bmp32', 'png'):
        sys.exit(__doc__)
    (make if sys.argv[1] == 'make' else check)(int(sys.argv[2]), int(sys.argv[3]), sys.argv[4], *sys.argv[5:])
