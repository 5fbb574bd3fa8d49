#!/usr/bin/env python3
"""Draws Vorlent's program icon, app/MAINICON.ico: one 32 x 32 image in the
16 standard colours. A yellow V on a navy tile above a strip of palette
cells: a bitmap turned into colour-table entries. Run it again after changing
the picture; the build uses the committed .ico."""
import struct
import sys

PALETTE = [  # red, green, blue: the 16 colours every Windows screen has
    (0, 0, 0), (128, 0, 0), (0, 128, 0), (128, 128, 0), (0, 0, 128), (128, 0, 128), (0, 128, 128),
    (192, 192, 192), (128, 128, 128), (255, 0, 0), (0, 255, 0), (255, 255, 0), (0, 0, 255),
    (255, 0, 255), (0, 255, 255), (255, 255, 255)]
BLACK, NAVY, GREY, YELLOW, WHITE = 0, 4, 8, 11, 15
CELLS = [9, 10, 12, 11, 13, 14, 15, 3]
SIZE = 32
TRANSPARENT = None


def draw():
    image = [[TRANSPARENT] * SIZE for _ in range(SIZE)]
    # A tile with cut corners and a black edge.
    for y in range(1, 31):
        for x in range(1, 31):
            corner = min(x - 1, 30 - x) + min(y - 1, 30 - y)
            if corner < 2:
                continue
            edge = x in (1, 30) or y in (1, 30) or corner == 2
            image[y][x] = BLACK if edge else NAVY
    # The V, three pixels thick, with a grey shadow to its right.
    for y in range(4, 20):
        offset = (y - 4) * 2 // 3
        for thickness in range(3):
            for x in (5 + offset + thickness, 26 - offset - thickness):
                image[y][x] = YELLOW
        for x in (8 + offset, 27 - offset):
            if image[y][x] == NAVY:
                image[y][x] = GREY
    # The palette strip: eight cells of three by four pixels.
    for i, colour in enumerate(CELLS):
        for y in range(23, 27):
            for x in range(4 + 3 * i, 7 + 3 * i):
                image[y][x] = colour
    return image


def icon(image):
    xor_rows = []
    and_rows = []
    for row in reversed(image):  # bitmaps are stored bottom-up
        nibbles = [0 if p is TRANSPARENT else p for p in row]
        xor_rows.append(bytes((nibbles[i] << 4) | nibbles[i + 1] for i in range(0, SIZE, 2)))
        mask = 0
        for p in row:
            mask = (mask << 1) | (1 if p is TRANSPARENT else 0)
        and_rows.append(struct.pack('>I', mask))
    pixels = b''.join(xor_rows) + b''.join(and_rows)
    palette = b''.join(struct.pack('BBBB', b, g, r, 0) for r, g, b in PALETTE)
    header = struct.pack('<IiiHHIIiiII', 40, SIZE, 2 * SIZE, 1, 4, 0, len(pixels), 0, 0, 16, 0)
    image_bytes = header + palette + pixels
    directory = struct.pack('<HHH', 0, 1, 1)
    entry = struct.pack('<BBBBHHII', SIZE, SIZE, 16, 0, 1, 4, len(image_bytes), 6 + 16)
    return directory + entry + image_bytes


if __name__ == '__main__':
    target = sys.argv[1] if len(sys.argv) > 1 else 'app/MAINICON.ico'
    with open(target, 'wb') as out:
        out.write(icon(draw()))
