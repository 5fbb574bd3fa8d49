// Sprite files of the BAM V1 layout built byte by byte, with every feature
// a reader takes: frames of any size and centre, raw or run-length coded,
// frames that share one block of data, cycles that show any frames.
#pragma once

#include <cstdint>
#include <vector>

#include "tests/support/bitmap_builder.h"

namespace vorlent::test {

struct SpriteFrameRecipe {
    std::uint16_t width = 0;
    std::uint16_t height = 0;
    std::int16_t centreX = 0;
    std::int16_t centreY = 0;
    bool runLengthCoded = false;
    // The frame's data as stored; ignored when it shows another frame's.
    Bytes data;
    // The frame whose data block this one shows, or -1 for its own.
    int sharesDataOf = -1;
};

struct SpriteRecipe {
    std::vector<SpriteFrameRecipe> frames;
    // Each cycle: the frames it shows, through the lookup table.
    std::vector<std::vector<std::uint16_t>> cycles;
    std::uint8_t compressedIndex = 0;
    // Palette entry v is DistinctColour(v), but entry 0, pure green.
};

// Head, frame entries, cycle entries, palette, lookup table, then the data
// blocks, each at its own offset.
Bytes BuildSprite(const SpriteRecipe& recipe);

}  // namespace vorlent::test
