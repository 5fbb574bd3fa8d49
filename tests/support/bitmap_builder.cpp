/*
 * Lays out bitmap files byte by byte in a vector, with every number stored low byte first. The
 * recipe form of BuildBitmap starts from BitmapHeader, then appends gap, rows and trailing bytes
 * and rewrites the size fields from what was really added. The pixel-list form only fills a recipe
 * and hands it on. BuildRunLengthBitmap writes its own header, since a palette and coded data
 * follow it.
 */
#include "tests/support/bitmap_builder.h"

namespace vorlent::test {

// Bits above the low 16 are dropped, which Put32 relies on when it passes its whole value for the
// lower half. A field past the end of the bytes throws std::out_of_range.
void Put16(Bytes& bytes, std::size_t at, std::uint32_t value) {
    bytes.at(at) = static_cast<std::uint8_t>(value);
    bytes.at(at + 1) = static_cast<std::uint8_t>(value >> 8);
}

void Put32(Bytes& bytes, std::size_t at, std::uint32_t value) {
    Put16(bytes, at, value);
    Put16(bytes, at + 2, value >> 16);
}

std::uint64_t BitmapRowStride(std::int32_t width, std::uint16_t bitsPerPixel) {
    const std::uint64_t bits = std::uint64_t(width > 0 ? width : 0) * bitsPerPixel;
    // Rounds up to whole 32-bit words: 3 pixels of 24 bits are 72 bits, so 3 words or 12 bytes.
    return (bits + 31) / 32 * 4;
}

Bytes BitmapHeader(std::int32_t width, std::int32_t height, std::uint16_t bitsPerPixel) {
    // Widened before negation, so even the most negative height has a row count.
    const std::uint64_t rows = height < 0 ? -std::int64_t{height} : height;
    const std::uint64_t pixelBytes = BitmapRowStride(width, bitsPerPixel) * rows;
    Bytes bytes(54, 0);
    bytes[0] = 'B';
    bytes[1] = 'M';
    Put32(bytes, 2, static_cast<std::uint32_t>(54 + pixelBytes));
    Put32(bytes, 10, 54);
    Put32(bytes, 14, 40);
    Put32(bytes, 18, static_cast<std::uint32_t>(width));
    Put32(bytes, 22, static_cast<std::uint32_t>(height));
    Put16(bytes, 26, 1);  // planes
    Put16(bytes, 28, bitsPerPixel);
    Put32(bytes, 34, static_cast<std::uint32_t>(pixelBytes));
    return bytes;
}

Bytes BuildBitmap(const BitmapRecipe& recipe) {
    const std::size_t rowBytes = static_cast<std::size_t>(recipe.width > 0 ? recipe.width : 0) * 3;
    // The outer remainder turns 4 into 0 when rowBytes is already a multiple of 4; 9 bytes get 3.
    const std::size_t padding = (4 - rowBytes % 4) % 4;
    const std::size_t offset = 54 + recipe.gapBeforePixels;

    Bytes bytes = BitmapHeader(recipe.width, recipe.height);
    bytes.resize(offset, 0);
    Put32(bytes, 10, recipe.setPixelOffset ? recipe.pixelOffset : static_cast<std::uint32_t>(offset));
    Put32(bytes, 46, recipe.coloursUsed);
    for (std::size_t i = 0; i < recipe.gapBeforePixels; ++i) bytes[54 + i] = static_cast<std::uint8_t>(0xA0 + i % 16);

    for (std::size_t r = 0; r < recipe.rows.size(); ++r) {
        for (const PixelTriple& p : recipe.rows[r]) bytes.insert(bytes.end(), {p.blue, p.green, p.red});
        const bool last = r + 1 == recipe.rows.size();
        if (!(last && recipe.omitLastRowPadding)) bytes.insert(bytes.end(), padding, 0);
    }
    bytes.insert(bytes.end(), recipe.trailingBytes, 0x5A);
    // Counted from the bytes present, so rows that disagree with the recipe's height still give
    // true sizes. The second size includes padding and trailing bytes.
    Put32(bytes, 2, static_cast<std::uint32_t>(bytes.size()));
    Put32(bytes, 34, static_cast<std::uint32_t>(bytes.size() - offset));
    return bytes;
}

Bytes BuildBitmap(std::int32_t width, std::int32_t height, const std::vector<PixelTriple>& pixels) {
    BitmapRecipe recipe;
    recipe.width = width;
    recipe.height = height;
    const std::int32_t rows = height < 0 ? -height : height;
    std::size_t next = 0;
    for (std::int32_t r = 0; r < rows; ++r) {
        std::vector<PixelTriple> row;
        // The index runs on across rows and wraps, so `pixels` must not be empty if there is a
        // pixel to fill.
        for (std::int32_t x = 0; x < width; ++x) row.push_back(pixels[next++ % pixels.size()]);
        recipe.rows.push_back(row);
    }
    return BuildBitmap(recipe);
}

PixelTriple DistinctColour(std::uint32_t n) {
    // Red is never 0, so the colour is neither green nor black.
    return PixelTriple{static_cast<std::uint8_t>(n), static_cast<std::uint8_t>(n >> 8),
                       static_cast<std::uint8_t>(1 + (n >> 16) % 255)};
}

// Green alone tells entries below 256 apart: 7 is odd, so 200 - 7 * n modulo 256 repeats only
// after 256 steps.
PixelTriple PaletteEntryColour(std::uint32_t n) {
    return {static_cast<std::uint8_t>(10 * n + 1), static_cast<std::uint8_t>(200 - 7 * n),
            static_cast<std::uint8_t>(3 * n + 100)};
}

Bytes BuildRunLengthBitmap(std::int32_t width, std::int32_t height, std::uint16_t bits, const Bytes& coded,
                           std::uint32_t paletteEntries) {
    const std::uint32_t offset = 14 + 40 + 4 * paletteEntries;
    Bytes file(offset, 0);
    file[0] = 'B';
    file[1] = 'M';
    Put32(file, 2, offset + static_cast<std::uint32_t>(coded.size()));
    Put32(file, 10, offset);
    Put32(file, 14, 40);
    Put32(file, 18, static_cast<std::uint32_t>(width));
    Put32(file, 22, static_cast<std::uint32_t>(height));
    Put16(file, 26, 1);
    Put16(file, 28, bits);
    Put32(file, 30, bits == 8 ? 1 : 2);
    Put32(file, 34, static_cast<std::uint32_t>(coded.size()));
    Put32(file, 46, paletteEntries);
    for (std::uint32_t n = 0; n < paletteEntries; ++n) {
        const PixelTriple c = PaletteEntryColour(n);
        // Entries take four bytes each; the fourth stays 0.
        file[54 + 4 * n] = c.blue;
        file[55 + 4 * n] = c.green;
        file[56 + 4 * n] = c.red;
    }
    file.insert(file.end(), coded.begin(), coded.end());
    return file;
}

}  // namespace vorlent::test
