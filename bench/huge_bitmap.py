#!/usr/bin/env python3
"""A very large bitmap for a conversion run by hand, and a check of its output.

    huge_bitmap.py make WIDTH HEIGHT BITMAP   writes a sparse bottom-up bitmap
    huge_bitmap.py check WIDTH HEIGHT SPRITE  samples rows of its converted sprite

The bitmap is black (holes of a sparse file, so it takes little disk) except
for three rows: row 5 runs through 250 colours, the middle row the same
colours shifted, and the last row starts with a colour seen nowhere before,
which therefore only reaches the colour table after every other pixel. The
check reads the head and about fifty rows of the sprite and compares them
with what those rows must hold.
"""
import os
import struct
import sys


def colour(k):  # 250 colours, neither black nor green
    return bytes([k % 250 + 1, 7, 9])


LATE_COLOUR = bytes([50, 100, 200])


def make(w, h, path):
    stride = (w * 3 + 3) // 4 * 4
    rows = {
        5: b''.join(colour(x) for x in range(w)),
        h // 2: b''.join(colour(x + 17) for x in range(w)),
        h - 1: LATE_COLOUR * 3 + b''.join(colour(x) for x in range(3, w)),
    }
    with open(path, 'xb') as f:
        # Sizes above 4 GiB keep their low 32 bits; the converter does not use them.
        f.write(b'BM' + struct.pack('<IHHIIiiHHIIiiII', (54 + stride * h) & 0xFFFFFFFF, 0, 0, 54, 40, w, h, 1, 24,
                                    0, (stride * h) & 0xFFFFFFFF, 0, 0, 0, 0))
        for r, data in sorted(rows.items()):
            f.seek(54 + r * stride)
            f.write(data + b'\0' * (stride - 3 * w))
        f.truncate(54 + stride * h)


def check(w, h, path):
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
            f.seek(1064 + (h - 1 - r) * w)  # bottom-up: file row r is frame row h - 1 - r
            assert f.read(w) == expected.get(r, bytes([2]) * w), ('row', r)
    print('%s: head and %d sampled rows as expected' % (path, len(samples)))


if __name__ == '__main__':
    if len(sys.argv) != 5 or sys.argv[1] not in ('make', 'check'):
        sys.exit(__doc__)
    (make if sys.argv[1] == 'make' else check)(int(sys.argv[2]), int(sys.argv[3]), sys.argv[4])
