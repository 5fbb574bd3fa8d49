#include "tests/support/bitmap_builder.h"

namespace vorlent::test {

void Put16(Bytes& bytes, std::size_t at, std::uint32_t value) {
    bytes.at(at) = static_cast<std::uint8_t>(value);
    bytes.at(at + 1) = static_cast<std::uint8_t>(value >> 8);
}

void Put32(Bytes& bytes, std::size_t at, std::uint32_t value) {
    Put16(bytes, at, value);
    Put16(bytes, at + 2, value >> 16);
}

Bytes BuildBitmap(const BitmapRecipe& recipe) {
    const std::size_t rowBytes = static_cast<std::size_t>(recipe.width > 0 ? recipe.width : 0) * 3;
    const std::size_t padding = (4 - rowBytes % 4) % 4;
    const std::size_t offset = 54 + recipe.gapBeforePixels;

    Bytes bytes(offset, 0);
    bytes[0] = 'B';
    bytes[1] = 'M';
    Put32(bytes, 10, recipe.setPixelOffset ? recipe.pixelOffset : static_cast<std::uint32_t>(offset));
    Put32(bytes, 14, 40);
    Put32(bytes, 18, static_cast<std::uint32_t>(recipe.width));
    Put32(bytes, 22, static_cast<std::uint32_t>(recipe.height));
    Put16(bytes, 26, 1);   // planes
    Put16(bytes, 28, 24);  // bits per pixel
    Put32(bytes, 46, recipe.coloursUsed);
    for (std::size_t i = 0; i < recipe.gapBeforePixels; ++i) bytes[54 + i] = static_cast<std::uint8_t>(0xA0 + i % 16);

    for (std::size_t r = 0; r < recipe.rows.size(); ++r) {
        for (const PixelTriple& p : recipe.rows[r]) bytes.insert(bytes.end(), {p.blue, p.green, p.red});
        const bool last = r + 1 == recipe.rows.size();
        if (!(last && recipe.omitLastRowPadding)) bytes.insert(bytes.end(), padding, 0);
    }
    bytes.insert(bytes.end(), recipe.trailingBytes, 0x5A);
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

}  // namespace vorlent::test
