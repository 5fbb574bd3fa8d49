// Feeds arbitrary bytes as pixel triples to the colour table and holds it to
// a plain scan of its positions: the same positions, the same count and the
// same value for every pixel. The first byte decides how the pixels arrive:
// one at a time, or in rows of 1 to 128 pixels, so that new colours fall on
// every place of a row.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>

#include "conversion/core/colour_table.h"
#include "tests/support/scanned_table.h"

namespace {

using namespace vorlent;

[[noreturn]] void Broken(const char* what) {
    std::fprintf(stderr, "colour table differs from a plain scan: %s\n", what);
    std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size == 0) return 0;
    const bool oneAtATime = (data[0] & 1) != 0;
    const std::size_t rowLength = (data[0] >> 1) + 1u;
    const std::uint8_t* bytes = data + 1;
    const std::size_t count = (size - 1) / 3;

    ColourTable table = CreateColourTable();
    IndexStream stream = CreateIndexStream(static_cast<std::int64_t>(count));
    if (oneAtATime) {
        for (std::size_t i = 0; i < count; ++i) {
            const std::uint8_t* b = bytes + 3 * i;
            AddPixel(table, stream, i, PixelTriple{b[0], b[1], b[2]});
        }
    } else {
        for (std::size_t first = 0; first < count; first += rowLength) {
            AddPixels(table, stream, first, bytes + 3 * first, std::min(rowLength, count - first));
        }
    }

    test::ScannedTable scanned;
    for (std::size_t i = 0; i < count; ++i) {
        const std::uint8_t* b = bytes + 3 * i;
        if (stream[i] != scanned.Add(PixelTriple{b[0], b[1], b[2]})) Broken("a pixel's value");
    }
    if (table.SearchBound() != scanned.last) Broken("the count of positions searched");
    if (!std::equal(table.Positions().begin(), table.Positions().end(), scanned.positions.begin())) {
        Broken("the positions");
    }
    return 0;
}
