// The colours a reduced picture is mapped to, whoever chose them, and the
// nearest of them to any colour by the one distance the mapping minimises:
// integer arithmetic, so that every build maps alike.
#pragma once

#include <cstdint>
#include <vector>

#include "conversion/core/colour_table.h"

namespace vorlent {

// The colours of a reduced table, place 0 pure green and place 1 black
// first, and the nearest place to a colour among them.
class ReducedPalette {
public:
    // `colours` holds 2 to 255 colours: [0] pure green, [1] black, then the
    // picture's, none of them pure green.
    explicit ReducedPalette(std::vector<PixelTriple> colours);

    const std::vector<PixelTriple>& Colours() const { return colours_; }
    // The place of least weighted distance to the colour, the lowest of
    // equally near ones, never place 0: an opaque pixel that got it would
    // show transparent.
    std::uint8_t Nearest(int blue, int green, int red) const;

private:
    struct Entry {
        int green;
        int blue;
        int red;
        std::uint8_t place;
    };
    std::vector<PixelTriple> colours_;
    // Places 1 and up sorted by green, so that a search can stop once the
    // green difference alone is farther than the best found.
    std::vector<Entry> byGreen_;
};

// The weighted squared distance the mapping minimises (integers, so every
// build maps alike).
// How many colours besides pure green and black `palette` holds.
inline std::uint32_t ReducedColours(const ReducedPalette& palette) {
    return static_cast<std::uint32_t>(palette.Colours().size() - 2);
}

int ColourDistance(int blue1, int green1, int red1, int blue2, int green2, int red2);

}  // namespace vorlent
