#!/usr/bin/python3
"""Draws the JPEG reader's fixtures, tests/data/jpeg/NAME.jpg, and beside
each tests/data/jpeg/NAME.png: the pixels Pillow shows for that JPEG,
decoded with the same libjpeg-turbo, made RGB as Pillow makes them. The
reader's test decodes each JPEG itself and requires exactly those pixels.

The pictures are small and drawn here: a colour gradient with a coarse
checker and a fine ripple over it, so that every block has detail and the
colour components change across it. Pillow writes them baseline and
progressive, with the colour components at full size, halved across, and
halved both ways, in grey and in CMYK, and at sizes that are no multiple
of a block. Pillow writes no restart markers, so one image is coded here,
a baseline image whose blocks carry their average alone (all the coding
restart markers need to be tested: each restart resets the averages'
prediction), with a restart marker after every two of its units. Run it
again after changing a fixture; the tests use the committed files. Needs
python3-pil.

    /usr/bin/python3 scripts/draw-jpeg.py
"""
import math
import os
import struct

from PIL import Image

ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
FOLDER = os.path.join(ROOT, "tests", "data", "jpeg")


def picture(width, height):
    """An RGB picture whose every block has detail."""
    image = Image.new("RGB", (width, height))
    pixels = []
    for y in range(height):
        for x in range(width):
            ripple = int(40 * math.sin(x * 1.3 + y * 0.7))
            checker = 60 if (x // 3 + y // 3) % 2 else 0
            red = (x * 255 // max(width - 1, 1) + ripple) % 256
            green = (y * 255 // max(height - 1, 1) + checker) % 256
            blue = (128 + ripple - checker + x * y) % 256
            pixels.append((red, green, blue))
    image.putdata(pixels)
    return image


def cmyk_picture(width, height):
    """The picture's red, green and blue as cyan, magenta and yellow, and a
    black that changes across it, so that every ink matters."""
    red, green, blue = picture(width, height).split()
    black = Image.new("L", (width, height))
    black.putdata([(x * 31 + y * 57) % 256 for y in range(height) for x in range(width)])
    return Image.merge("CMYK", (red, green, blue, black))


def huffman_codes(counts, values):
    """value -> (code, length) of a table given as JPEG stores it."""
    codes, code, at = {}, 0, 0
    for length, count in enumerate(counts, start=1):
        for _ in range(count):
            codes[values[at]] = (code, length)
            code += 1
            at += 1
        code <<= 1
    return codes


# The usual tables for luminance averages and coefficients; of the latter
# only the end of block (0x00) is ever coded.
DC_COUNTS = [0, 1, 5, 1, 1, 1, 1, 1, 1, 0, 0, 0, 0, 0, 0, 0]
DC_VALUES = list(range(12))
AC_COUNTS = [0, 2, 1, 3, 3, 2, 4, 3, 5, 5, 4, 4, 0, 0, 1, 0x7D]
AC_VALUES = [0x01, 0x02, 0x03, 0x00, 0x04, 0x11, 0x05, 0x12, 0x21, 0x31, 0x41, 0x06, 0x13, 0x51, 0x61, 0x07,
             0x22, 0x71, 0x14, 0x32, 0x81, 0x91, 0xA1, 0x08, 0x23, 0x42, 0xB1, 0xC1, 0x15, 0x52, 0xD1, 0xF0,
             0x24, 0x33, 0x62, 0x72, 0x82, 0x09, 0x0A, 0x16, 0x17, 0x18, 0x19, 0x1A, 0x25, 0x26, 0x27, 0x28,
             0x29, 0x2A, 0x34, 0x35, 0x36, 0x37, 0x38, 0x39, 0x3A, 0x43, 0x44, 0x45, 0x46, 0x47, 0x48, 0x49,
             0x4A, 0x53, 0x54, 0x55, 0x56, 0x57, 0x58, 0x59, 0x5A, 0x63, 0x64, 0x65, 0x66, 0x67, 0x68, 0x69,
             0x6A, 0x73, 0x74, 0x75, 0x76, 0x77, 0x78, 0x79, 0x7A, 0x83, 0x84, 0x85, 0x86, 0x87, 0x88, 0x89,
             0x8A, 0x92, 0x93, 0x94, 0x95, 0x96, 0x97, 0x98, 0x99, 0x9A, 0xA2, 0xA3, 0xA4, 0xA5, 0xA6, 0xA7,
             0xA8, 0xA9, 0xAA, 0xB2, 0xB3, 0xB4, 0xB5, 0xB6, 0xB7, 0xB8, 0xB9, 0xBA, 0xC2, 0xC3, 0xC4, 0xC5,
             0xC6, 0xC7, 0xC8, 0xC9, 0xCA, 0xD2, 0xD3, 0xD4, 0xD5, 0xD6, 0xD7, 0xD8, 0xD9, 0xDA, 0xE1, 0xE2,
             0xE3, 0xE4, 0xE5, 0xE6, 0xE7, 0xE8, 0xE9, 0xEA, 0xF1, 0xF2, 0xF3, 0xF4, 0xF5, 0xF6, 0xF7, 0xF8,
             0xF9, 0xFA]


class BitWriter:
    """Entropy-coded bytes: a 0 byte after every FF, the last byte filled
    with ones."""

    def __init__(self):
        self.out, self.bits, self.count = bytearray(), 0, 0

    def put(self, value, length):
        for shift in range(length - 1, -1, -1):
            self.bits = self.bits << 1 | (value >> shift) & 1
            self.count += 1
            if self.count == 8:
                self.out.append(self.bits)
                if self.bits == 0xFF:
                    self.out.append(0)
                self.bits, self.count = 0, 0

    def flush(self):
        if self.count:
            self.put((1 << (8 - self.count)) - 1, 8 - self.count)


def segment(marker, body):
    return struct.pack(">BBH", 0xFF, marker, len(body) + 2) + body


def averages_only_jpeg(width, height, restart_units):
    """A baseline YCbCr JPEG, its colour components halved both ways, whose
    blocks carry only their average: each 8 x 8 block of luminance and each
    16 x 16 area of colour is one level, drawn from a pattern of steps.
    A restart marker follows every `restart_units` units of 16 x 16."""
    dc = huffman_codes(DC_COUNTS, DC_VALUES)
    ac = huffman_codes(AC_COUNTS, AC_VALUES)
    across, down = (width + 15) // 16, (height + 15) // 16
    writer, data = BitWriter(), bytearray()
    predictions = [0, 0, 0]

    def block(component, level):
        diff = level - predictions[component]
        predictions[component] = level
        size = abs(diff).bit_length()
        writer.put(*dc[size])
        if size:
            writer.put(diff if diff > 0 else diff + (1 << size) - 1, size)
        writer.put(*ac[0x00])

    unit = 0
    for row in range(down):
        for column in range(across):
            if unit and unit % restart_units == 0:
                writer.flush()
                data += writer.out + bytes([0xFF, 0xD0 + (unit // restart_units - 1) % 8])
                writer.out = bytearray()
                predictions = [0, 0, 0]
            for y in range(2):
                for x in range(2):
                    block(0, ((row * 2 + y) * 37 + (column * 2 + x) * 53) % 120 - 60)
            block(1, (row * 29 + column * 17) % 80 - 40)
            block(2, 40 - (row * 13 + column * 31) % 80)
            unit += 1
    writer.flush()
    data += writer.out

    # Quantization of 8 for the averages, of 1 for the rest: a level is
    # 8 x its value / 8, so each step shows.
    quantization = bytes([0, 8] + [1] * 63)
    frame = struct.pack(">BHHB", 8, height, width, 3) + bytes([1, 0x22, 0, 2, 0x11, 0, 3, 0x11, 0])
    tables = bytearray()
    for kind, counts, values in ((0x00, DC_COUNTS, DC_VALUES), (0x10, AC_COUNTS, AC_VALUES)):
        tables += bytes([kind] + counts + values)
    scan = bytes([3, 1, 0x00, 2, 0x00, 3, 0x00, 0, 63, 0])
    jfif = b"JFIF\0" + bytes([1, 1, 0, 0, 1, 0, 1, 0, 0])
    return (b"\xFF\xD8" + segment(0xE0, jfif) + segment(0xDB, quantization) + segment(0xC0, frame) +
            segment(0xC4, bytes(tables)) + segment(0xDD, struct.pack(">H", restart_units)) +
            segment(0xDA, scan) + bytes(data) + b"\xFF\xD9")


def main():
    os.makedirs(FOLDER, exist_ok=True)
    fixtures = {
        "baseline-420": (picture(23, 17), dict(quality=90)),
        "baseline-422": (picture(23, 17), dict(quality=90, subsampling=1)),
        "baseline-444": (picture(23, 17), dict(quality=90, subsampling=0)),
        "progressive-420": (picture(37, 29), dict(quality=85, progressive=True, optimize=True)),
        "progressive-444": (picture(19, 21), dict(quality=95, progressive=True, subsampling=0)),
        "grey": (picture(23, 17).convert("L"), dict(quality=90)),
        "grey-progressive": (picture(11, 13).convert("L"), dict(quality=75, progressive=True)),
        "odd-7x5": (picture(7, 5), dict(quality=80)),
        "one-pixel": (picture(1, 1), dict(quality=90)),
        "cmyk": (cmyk_picture(13, 9), dict(quality=90)),
    }
    for name, (image, options) in fixtures.items():
        image.save(os.path.join(FOLDER, name + ".jpg"), "JPEG", **options)
    with open(os.path.join(FOLDER, "restart-2.jpg"), "wb") as out:
        out.write(averages_only_jpeg(77, 40, 2))
    for name in list(fixtures) + ["restart-2"]:
        with Image.open(os.path.join(FOLDER, name + ".jpg")) as image:
            image.convert("RGB").save(os.path.join(FOLDER, name + ".png"))


if __name__ == "__main__":
    main()
