// Maps each pixel of a reduced picture to a place of its palette, row by
// row, plainly or with the error diffused over the neighbours: our own
// integer code, not the library's, so that every build writes the same
// bytes from the same colours.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "conversion/reduce/reduced_palette.h"

namespace vorlent {

// Maps rows of a picture, in file order, to palette indices (place + 1):
// pure green, the transparent colour, to place 0, every other pixel to its
// nearest place. With dithering three quarters of the error of each pixel
// are spread over its neighbours (Floyd-Steinberg, in alternating
// directions); a transparent pixel takes none of it and passes none on.
class PixelMapper {
public:
    PixelMapper(const ReducedPalette& palette, std::size_t width, bool dither);
    // Maps the next row: `width` triples to `width` palette indices.
    void MapRow(const std::uint8_t* triples, std::uint8_t* values);

private:
    std::uint8_t CachedNearest(int blue, int green, int red);
    void MapPlain(const std::uint8_t* triples, std::uint8_t* values);
    void MapDithered(const std::uint8_t* triples, std::uint8_t* values);

    const ReducedPalette& palette_;
    std::size_t width_;
    bool dither_;
    bool leftToRight_ = true;
    // Colours looked up recently, by a hash of the colour: photographs
    // repeat many.
    std::vector<std::uint32_t> cacheKeys_;
    std::vector<std::uint8_t> cachePlaces_;
    // Errors owed to this row and the next, 64 times the colour value, per
    // channel, with one spare pixel at either end.
    std::vector<std::int32_t> thisRow_;
    std::vector<std::int32_t> nextRow_;
};

}  // namespace vorlent
