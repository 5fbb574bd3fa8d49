#!/usr/bin/python3
"""Makes the TGA images the TGA reader is tested with, tests/data/tga/*.tga,
and beside each, NAME.png, the picture Pillow decodes from it (as RGBA), so
that the tests hold the reader to Pillow's reading of every kind of TGA
without Pillow on the machine that runs them.

The pictures are 7 x 5, an odd width. Pillow writes the kinds it writes
(true colour of 24 and 32 bits, grey, grey with alpha and colour-mapped,
bottom-up and top-down, run-length coded or not, with an image ID); the
others are put together here byte by byte: 15 and 16 bits, 16 bits with an
alpha bit, colour maps of 15-, 16- and 32-bit entries and one that starts
at a first index above 0, 32 bits whose descriptor names no alpha bits,
pixels stored right to left, a true-colour image that carries a colour map,
run-length packets that cross the ends of rows, and a TGA 2.0 extension
area with its footer.

Pillow 9.4 (Debian 12) does not read some of them, and then the picture
beside is Pillow's reading of the file that differs only where Pillow
cannot follow, with what that file lacks added here:
- 15 bits (pixels or map entries): the same bytes marked 16 bits, which
  Pillow reads alike, the top bit unused;
- a 16-bit pixel's alpha bit, which Pillow never reads: its colours, and
  alpha 0 where the bit is 0;
- 32-bit map entries, which Pillow refuses: the same map as 24-bit entries,
  and each entry's fourth byte as alpha;
- a run packet across a row's end, which Pillow refuses (it reads a raw
  packet across): the same pixels coded in packets that stop at each row's
  end;
- a colour map in a true-colour image, which Pillow refuses: the same
  pixels without it.
Needs python3-pil.

    /usr/bin/python3 scripts/draw-tga.py
"""
import io
import os
import struct

from PIL import Image

ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
FOLDER = os.path.join(ROOT, "tests", "data", "tga")
WIDTH, HEIGHT = 7, 5

# The picture of few colours, for the maps and the runs: rows from the top,
# each letter a colour. Runs end inside rows and across them (D at the end
# of row 0 goes on into row 1, B from the end of row 2 through row 4).
LETTERS = ["AAABCDD",
           "DDEEEEA",
           "BCDEFAB",
           "BBBBBBB",
           "BBCCCAA"]
# Red, green, blue, alpha of each letter: channels that differ, so that a
# swap shows, and every kind of alpha: opaque, transparent and between.
COLOURS = {"A": (250, 20, 3, 255), "B": (10, 130, 240, 0), "C": (90, 0, 160, 128),
           "D": (255, 255, 0, 255), "E": (0, 60, 30, 1), "F": (33, 222, 111, 254)}
ORDER = "ABCDEF"


def gradient(x, y):
    """A picture of as many colours as pixels, for the uncompressed kinds:
    red, green, blue and alpha of (x, y), counted from the top left."""
    return (36 * x + 7 * y, 250 - 50 * y - x, (x * y * 13) % 256, (0, 255, 128, 1, 254)[(x + y) % 5])


def lettered(x, y):
    """The picture of few colours: red, green, blue and alpha of (x, y)."""
    return COLOURS[LETTERS[y][x]]


def pixels_of(picture):
    """The picture's pixels, row by row from the top left."""
    return [picture(x, y) for y in range(HEIGHT) for x in range(WIDTH)]


def pillow_tga(mode, picture, **options):
    """The picture as Pillow writes it in `mode` ("RGB", "RGBA", "L", "LA" or
    "P", whose palette holds the letters' colours in ORDER)."""
    if mode == "P":
        image = Image.new("P", (WIDTH, HEIGHT))
        image.putpalette([c for letter in ORDER for c in COLOURS[letter][:3]])
        image.putdata([ORDER.index(LETTERS[y][x]) for y in range(HEIGHT) for x in range(WIDTH)])
    else:
        pixels = pixels_of(picture)
        if mode in ("L", "LA"):
            grey = [(r + 2 * g + b) // 4 for (r, g, b, a) in pixels]
            image = Image.new(mode, (WIDTH, HEIGHT))
            image.putdata(grey if mode == "L" else list(zip(grey, [a for (r, g, b, a) in pixels])))
        else:
            image = Image.new("RGBA", (WIDTH, HEIGHT))
            image.putdata(pixels)
            image = image.convert(mode)
    out = io.BytesIO()
    image.save(out, "TGA", **options)
    return out.getvalue()


def header(image_type, depth, descriptor, map_entries=0, map_first=0, map_bits=0, id_length=0):
    return struct.pack("<BBBHHBHHHHBB", id_length, 1 if map_entries else 0, image_type, map_first, map_entries,
                       map_bits, 0, 0, WIDTH, HEIGHT, depth, descriptor)


def five_bits(red, green, blue, top):
    """A 5-5-5 pixel of the 8-bit channels' top five bits, its top bit `top`."""
    return struct.pack("<H", top << 15 | (red >> 3) << 10 | (green >> 3) << 5 | blue >> 3)


def rows_in_file_order(pixels, top_down):
    """Rows of pixel bytes, (x, y) from the top left, in the order the file
    stores them."""
    order = range(HEIGHT) if top_down else reversed(range(HEIGHT))
    return [[pixels(x, y) for x in range(WIDTH)] for y in order]


def run_length(rows, across_rows):
    """Packets of the rows' pixels: a run where a pixel repeats, else raw
    pixels, at most 128 each, stopping at each row's end unless across_rows."""
    lines = [sum(rows, [])] if across_rows else rows
    data = b""
    for line in lines:
        at = 0
        while at < len(line):
            same = 1
            while at + same < len(line) and same < 128 and line[at + same] == line[at]:
                same += 1
            if same > 1:
                data += bytes([0x80 | (same - 1)]) + line[at]
                at += same
                continue
            end = at + 1
            while end < len(line) and end - at < 128 and (end + 1 >= len(line) or line[end + 1] != line[end]):
                end += 1
            data += bytes([end - at - 1]) + b"".join(line[at:end])
            at = end
    return data


def uncoded(rows):
    return b"".join(b"".join(row) for row in rows)


def decoded(tga):
    """Pillow's reading of the TGA image, as RGBA."""
    return Image.open(io.BytesIO(tga)).convert("RGBA")


def with_alpha(image, alpha):
    """The image with the alpha of (x, y) taken from `alpha`."""
    image = image.copy()
    image.putdata([image.getpixel((x, y))[:3] + (alpha(x, y),) for y in range(HEIGHT) for x in range(WIDTH)])
    return image


def letter_map(bits, first=0):
    """The letters' colours as map entries of `bits` bits from index `first`,
    and the pixels' indices as bytes."""
    entries = b""
    for letter in ORDER:
        red, green, blue, alpha = COLOURS[letter]
        if bits in (15, 16):
            entries += five_bits(red, green, blue, 1 if alpha >= 128 else 0)
        else:
            entries += bytes([blue, green, red] + ([alpha] if bits == 32 else []))
    return entries, lambda x, y: bytes([first + ORDER.index(LETTERS[y][x])])


def extension_and_footer(offset):
    """A TGA 2.0 extension area at `offset` (its size field 495, the rest
    blank but for an author) and the footer that points to it."""
    area = struct.pack("<H", 495) + b"Vorlent tests".ljust(41, b"\0") + bytes(495 - 43)
    return area + struct.pack("<II", offset, 0) + b"TRUEVISION-XFILE.\0"


def fixtures():
    """name -> (the TGA file, the picture it must decode to)."""
    made = {}

    def pillow(name, mode, picture, **options):
        tga = pillow_tga(mode, picture, **options)
        made[name] = (tga, decoded(tga))

    pillow("rgb24-bottom-up", "RGB", gradient)
    pillow("rgb24-top-down", "RGB", gradient, orientation=1)
    pillow("rgba32-bottom-up", "RGBA", gradient)
    pillow("rgba32-top-down", "RGBA", gradient, orientation=1)
    pillow("grey8-bottom-up", "L", gradient)
    pillow("grey8-top-down", "L", gradient, orientation=1)
    pillow("grey-alpha16", "LA", gradient)
    pillow("mapped24-bottom-up", "P", lettered)
    pillow("mapped24-top-down", "P", lettered, orientation=1)
    pillow("rle-rgb24", "RGB", lettered, rle=True)
    pillow("rle-rgba32-top-down", "RGBA", lettered, rle=True, orientation=1)
    pillow("rle-grey8", "L", lettered, rle=True)
    pillow("rle-grey-alpha16", "LA", lettered, rle=True)
    pillow("rle-mapped24", "P", lettered, rle=True)
    pillow("image-id", "RGB", gradient, id_section=b"a picture for the tests")

    # 32 bits whose descriptor says no alpha bits, as a common writer leaves
    # it: Pillow takes the fourth byte for alpha all the same.
    tga = bytearray(pillow_tga("RGBA", gradient))
    tga[17] &= 0xF0
    made["rgba32-no-alpha-bits"] = (bytes(tga), decoded(bytes(tga)))

    # Right to left: bottom-up, and top-down and run-length coded.
    tga = bytearray(pillow_tga("RGB", gradient))
    tga[17] |= 0x10
    made["rgb24-right-to-left"] = (bytes(tga), decoded(bytes(tga)))
    tga = bytearray(pillow_tga("L", lettered, rle=True, orientation=1))
    tga[17] |= 0x10
    made["rle-grey8-right-to-left-top-down"] = (bytes(tga), decoded(bytes(tga)))

    # An extension area and its footer after the pixels, in place of the
    # footer Pillow writes alone.
    tga = pillow_tga("RGBA", gradient)[:-26]
    tga += extension_and_footer(len(tga))
    made["extension-area"] = (tga, decoded(tga))

    # A true-colour image that carries a colour map, which is passed over.
    entries, _ = letter_map(24)
    data = uncoded(rows_in_file_order(lambda x, y: bytes(reversed(gradient(x, y)[:3])), False))
    made["rgb24-with-map"] = (header(2, 24, 0, 6, 0, 24) + entries + data, decoded(header(2, 24, 0) + data))

    # 16 bits: the top bit set where the picture is mostly opaque, and no
    # alpha bit named; then one named. Run-length coded, across rows.
    for name, picture, top_down in (("rgb16", gradient, False), ("rle-rgb16", lettered, True)):
        def sixteen(x, y, picture=picture):
            red, green, blue, alpha = picture(x, y)
            return five_bits(red, green, blue, 1 if alpha >= 128 else 0)

        rows = rows_in_file_order(sixteen, top_down)
        coded = name.startswith("rle")
        image_type = 10 if coded else 2
        data = run_length(rows, True) if coded else uncoded(rows)
        descriptor = 0x20 if top_down else 0
        twin = header(image_type, 16, descriptor) + (run_length(rows, False) if coded else data)
        made[name] = (header(image_type, 16, descriptor) + data, decoded(twin))
        made[name + "-alpha-bit"] = (header(image_type, 16, descriptor | 1) + data,
                                     with_alpha(decoded(twin), lambda x, y, p=picture: 255 if p(x, y)[3] >= 128 else 0))

    # 15 bits, read as Pillow reads the same pixels marked 16.
    rows = rows_in_file_order(lambda x, y: five_bits(*gradient(x, y)[:3], 0), False)
    made["rgb15"] = (header(2, 15, 0) + uncoded(rows), decoded(header(2, 16, 0) + uncoded(rows)))

    # Colour maps of 16 bits from index 3 (alpha bit named, so the top bits
    # count), of 15 bits, and of 32 bits with alpha.
    entries, indices = letter_map(16, 3)
    data = uncoded(rows_in_file_order(indices, False))
    tga = header(1, 8, 1, 6, 3, 16) + entries + data
    made["mapped16-first-entry-3"] = (
        tga, with_alpha(decoded(header(1, 8, 0, 6, 3, 16) + entries + data),
                        lambda x, y: 255 if lettered(x, y)[3] >= 128 else 0))
    entries, indices = letter_map(15)
    data = uncoded(rows_in_file_order(indices, True))
    made["mapped15-top-down"] = (header(1, 8, 0x20, 6, 0, 15) + entries + data,
                                 decoded(header(1, 8, 0x20, 6, 0, 16) + entries + data))
    entries, indices = letter_map(32)
    entries24, _ = letter_map(24)
    data = uncoded(rows_in_file_order(indices, False))
    made["mapped32"] = (header(1, 8, 8, 6, 0, 32) + entries + data,
                        with_alpha(decoded(header(1, 8, 0, 6, 0, 24) + entries24 + data), lambda x, y: lettered(x, y)[3]))

    # Packets across the ends of rows, for each kind of pixel; `head` is the
    # header and the colour map.
    def across(name, head, pixels):
        rows = rows_in_file_order(pixels, head[17] & 0x20)
        made[name] = (head + run_length(rows, True), decoded(head + run_length(rows, False)))

    def bgra(x, y):
        red, green, blue, alpha = lettered(x, y)
        return bytes([blue, green, red, alpha])

    across("rle-across-rows-rgb24", header(10, 24, 0), lambda x, y: bgra(x, y)[:3])
    across("rle-across-rows-rgba32-top-down", header(10, 32, 0x28), bgra)
    across("rle-across-rows-grey8", header(11, 8, 0), lambda x, y: bytes([sum(lettered(x, y)[:3]) // 3]))
    entries, indices = letter_map(24, 2)
    across("rle-across-rows-mapped-first-entry-2", header(9, 8, 0x20, 6, 2, 24) + entries, indices)
    return made


def main():
    os.makedirs(FOLDER, exist_ok=True)
    for name in os.listdir(FOLDER):
        if name.endswith((".tga", ".png")):
            os.remove(os.path.join(FOLDER, name))
    for name, (tga, picture) in sorted(fixtures().items()):
        with open(os.path.join(FOLDER, name + ".tga"), "wb") as out:
            out.write(tga)
        picture.save(os.path.join(FOLDER, name + ".png"))
        print(name)


if __name__ == "__main__":
    main()
