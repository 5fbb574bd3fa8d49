// Builds GIF files in memory for the tests and the fuzzer's seeds. The
// image data is LZW of literal codes alone, a clear code before the table
// would widen the codes, so every byte is laid down here and a test can
// make exactly the file it needs: indices beyond the colour table, images
// beyond the screen, data cut short.
#pragma once

#include <cstdint>
#include <vector>

#include "tests/support/bitmap_builder.h"

namespace vorlent::test {

struct GifColour {
    std::uint8_t red = 0;
    std::uint8_t green = 0;
    std::uint8_t blue = 0;
};

struct GifImageRecipe {
    std::uint16_t left = 0;
    std::uint16_t top = 0;
    std::uint16_t width = 0;
    std::uint16_t height = 0;
    bool interlaced = false;
    // A local colour table, when not empty; padded with black to a power
    // of two of at least 2 entries, as the format stores them.
    std::vector<GifColour> localTable;
    // A graphic control block comes before the image when either is set:
    // its disposal (0 to 7) and its transparent index.
    int disposal = -1;
    int transparentIndex = -1;
    // The indices in rows top first, width x height of them (stored here
    // pass by pass when interlaced); written as they stand, so fewer make
    // data that ends early.
    Bytes indices;
    std::uint8_t codeSize = 8;  // the LZW code size, 2 to 8
};

struct GifRecipe {
    std::uint16_t width = 0;
    std::uint16_t height = 0;
    std::vector<GifColour> globalTable;  // padded like a local table; none when empty
    std::vector<GifImageRecipe> images;
    bool trailer = true;
};

Bytes BuildGif(const GifRecipe& recipe);

}  // namespace vorlent::test
