/*
 * Turns a recipe into the bytes of a sprite file. The table sizes fix the offsets first, so the
 * head can point at tables that are still empty. Frame data is then appended behind the tables,
 * while each table is filled in place at its computed offset.
 */
#include "tests/support/sprite_builder.h"

#include <algorithm>

namespace vorlent::test {

Bytes BuildSprite(const SpriteRecipe& recipe) {
    const std::size_t frames = recipe.frames.size();
    const std::size_t cycles = recipe.cycles.size();
    // Two frames and one cycle of three entries put the palette at 24 + 24 + 4 = 52, the lookup
    // table at 1076 and the data at 1082.
    const std::size_t palette = 24 + frames * 12 + cycles * 4;
    const std::size_t lookup = palette + 1024;
    std::size_t lookupEntries = 0;
    for (const auto& cycle : recipe.cycles) lookupEntries += cycle.size();
    std::size_t data = lookup + 2 * lookupEntries;

    Bytes b(data);
    std::copy_n("BAM V1  ", 8, b.begin());
    Put16(b, 8, static_cast<std::uint32_t>(frames));
    b[10] = static_cast<std::uint8_t>(cycles);
    b[11] = recipe.compressedIndex;
    Put32(b, 12, 24);
    Put32(b, 16, static_cast<std::uint32_t>(palette));
    Put32(b, 20, static_cast<std::uint32_t>(lookup));

    std::vector<std::size_t> offsets(frames);
    for (std::size_t f = 0; f < frames; ++f) {
        const SpriteFrameRecipe& frame = recipe.frames[f];
        if (frame.sharesDataOf >= 0) {
            // Offsets are filled in frame order, so a frame can only share the data of one before
            // it.
            offsets[f] = offsets[static_cast<std::size_t>(frame.sharesDataOf)];
        } else {
            offsets[f] = b.size();
            b.insert(b.end(), frame.data.begin(), frame.data.end());
        }
        const std::size_t e = 24 + f * 12;
        Put16(b, e, frame.width);
        Put16(b, e + 2, frame.height);
        Put16(b, e + 4, static_cast<std::uint16_t>(frame.centreX));
        Put16(b, e + 6, static_cast<std::uint16_t>(frame.centreY));
        // The top bit marks raw data and stays clear for run-length coded frames, so offsets must
        // be below 2^31.
        Put32(b, e + 8, static_cast<std::uint32_t>(offsets[f]) | (frame.runLengthCoded ? 0u : 0x80000000u));
    }
    // Where the cycle starts in the shared lookup table: cycles of two and three frames start at 0
    // and 2.
    std::size_t first = 0;
    for (std::size_t c = 0; c < cycles; ++c) {
        const std::size_t e = 24 + frames * 12 + c * 4;
        Put16(b, e, static_cast<std::uint32_t>(recipe.cycles[c].size()));
        Put16(b, e + 2, static_cast<std::uint32_t>(first));
        for (std::size_t i = 0; i < recipe.cycles[c].size(); ++i) {
            Put16(b, lookup + 2 * (first + i), recipe.cycles[c][i]);
        }
        first += recipe.cycles[c].size();
    }
    for (std::uint32_t v = 0; v < 256; ++v) {
        const PixelTriple colour = v == 0 ? kGreen : DistinctColour(v);
        b[palette + 4 * v] = colour.blue;
        b[palette + 4 * v + 1] = colour.green;
        b[palette + 4 * v + 2] = colour.red;
    }
    return b;
}

}  // namespace vorlent::test
