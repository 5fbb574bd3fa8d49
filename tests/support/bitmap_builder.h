// Builds Windows bitmap files in memory for the tests: 24-bit pixels given
// row by row in file order, with every header field open to change so a
// test can make exactly the broken file it needs.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "conversion/core/colour_table.h"

namespace vorlent::test {

using Bytes = std::vector<std::uint8_t>;

struct BitmapRecipe {
    std::int32_t width = 0;
    std::int32_t height = 0;  // negative: top-down
    // Rows in file order, each `width` triples; padding is added here.
    std::vector<std::vector<PixelTriple>> rows;
    std::uint32_t coloursUsed = 0;
    // Bytes between the header and the pixels (a palette, say); the pixel
    // offset field points past them unless pixelOffset is set.
    std::size_t gapBeforePixels = 0;
    bool setPixelOffset = false;
    std::uint32_t pixelOffset = 0;
    bool omitLastRowPadding = false;
    std::size_t trailingBytes = 0;
};

Bytes BuildBitmap(const BitmapRecipe& recipe);

// The 54 bytes that open an uncompressed bitmap of `bitsPerPixel` with a
// 40-byte header, its pixels right after it: what a writer needs to stream
// a bitmap too large to build in memory. Sizes above 4 GiB keep their low
// 32 bits, as a reader takes the pixels' size from the width and height.
Bytes BitmapHeader(std::int32_t width, std::int32_t height, std::uint16_t bitsPerPixel = 24);

// Bytes of one row of pixels, padding included.
std::uint64_t BitmapRowStride(std::int32_t width, std::uint16_t bitsPerPixel = 24);

// A bitmap whose pixels are `width` x `height` triples taken in file order
// from `pixels`, repeated as needed.
Bytes BuildBitmap(std::int32_t width, std::int32_t height, const std::vector<PixelTriple>& pixels);

void Put16(Bytes& bytes, std::size_t at, std::uint32_t value);
void Put32(Bytes& bytes, std::size_t at, std::uint32_t value);

// Well-known colours, as blue, green, red.
constexpr PixelTriple kGreen{0x00, 0xFF, 0x00};
constexpr PixelTriple kBlack{0x00, 0x00, 0x00};

// The n-th colour of a sequence of distinct colours that are neither green
// nor black.
PixelTriple DistinctColour(std::uint32_t n);

// Palette entry n of a run-length coded bitmap: a colour no other entry has.
PixelTriple PaletteEntryColour(std::uint32_t n);

// A bitmap of `bits` (8: RLE8, 4: RLE4) whose palette holds
// `paletteEntries` colours, PaletteEntryColour(n) each, and whose pixel
// data is `coded`, of the size the header gives.
Bytes BuildRunLengthBitmap(std::int32_t width, std::int32_t height, std::uint16_t bits, const Bytes& coded,
                           std::uint32_t paletteEntries);

}  // namespace vorlent::test
