// The colour table as a plain scan of its positions sees it, written apart
// from the table's own lookup: the oracle that tests and the colour-table
// fuzz target hold the table to.
#pragma once

#include <algorithm>
#include <array>
#include <cstdint>

#include "conversion/core/colour_table.h"

namespace vorlent::test {

// Every pixel is compared with positions 0 to min(last, 254); a colour found
// nowhere takes the next position while one below 255 is left, and gets 0
// otherwise.
struct ScannedTable {
    std::array<PixelTriple, 256> positions{};
    std::int32_t last = 1;

    ScannedTable() { positions[0] = PixelTriple{0x00, 0xFF, 0x00}; }

    std::uint8_t Add(PixelTriple colour) {
        const std::int32_t searched = std::min(last, 254);
        int found = -1;
        for (int p = 0; p <= searched; ++p) {
            if (positions[static_cast<std::size_t>(p)] == colour) found = p;
        }
        if (found >= 0) return static_cast<std::uint8_t>(found + 1);
        if (last < 255) ++last;
        if (last > 254) return 0;
        positions[static_cast<std::size_t>(last)] = colour;
        return static_cast<std::uint8_t>(last + 1);
    }
};

}  // namespace vorlent::test
