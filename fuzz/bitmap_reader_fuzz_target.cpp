// Reads arbitrary bytes as a bitmap, in memory, the way a conversion reads
// its source: the header, then every pixel into the colour table and the
// index stream. Without a disk it runs many times faster than the whole
// conversion, and checks more: every pixel's value must name a table
// position that holds exactly that pixel's bytes, found at the place in the
// input where the rows and their padding put it.
#include <cstddef>
#include <cstdint>
#include <new>

#include "conversion/bitmap_reader.h"
#include "conversion/colour_table.h"
#include "fuzz/bitmap_expectation.h"
#include "platform/exceptions.h"
#include "platform/memory_source.h"

namespace {

using namespace vorlent;
using namespace vorlent::fuzz;

bool SameColour(const PixelTriple& colour, const std::uint8_t* bytes) {
    return colour.blue == bytes[0] && colour.green == bytes[1] && colour.red == bytes[2];
}

// A value of 0 is right only for a colour the full table does not hold.
void CheckValues(const std::uint8_t* data, const Expectation& expected, const ColourTable& table,
                 const IndexStream& stream) {
    if (stream.Size() != expected.width * expected.height) Broken("the index stream has the wrong size");
    std::size_t slot = 0;
    for (std::uint64_t row = 0; row < expected.height; ++row) {
        for (std::uint64_t x = 0; x < expected.width; ++x, ++slot) {
            const std::uint8_t* pixel = data + expected.offset + row * expected.stride + 3 * x;
            const std::uint8_t value = stream[slot];
            if (value != 0) {
                if (!SameColour(table.positions[value - 1u], pixel)) Broken("a pixel's value names another colour");
                continue;
            }
            if (table.last <= kLastStorablePosition) Broken("a pixel got no value while the table had room");
            for (int p = 0; p <= kLastStorablePosition; ++p) {
                if (SameColour(table.positions[static_cast<std::size_t>(p)], pixel)) {
                    Broken("a pixel got no value although the table holds its colour");
                }
            }
        }
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const Expectation expected = Expect(data, size);
    MemorySource source(data, size);
    try {
        const BitmapLayout layout = ReadBitmapHeader(source);
        ColourTable table = CreateColourTable();
        IndexStream stream = CreateIndexStream(static_cast<std::int64_t>(layout.PixelCount()));
        ReadPixels(source, layout, table, stream);
        if (expected.outcome != Outcome::kConverts) Broken("a bitmap that must fail was read");
        CheckValues(data, expected, table, stream);
    } catch (const EOutOfMemory&) {
        CheckOutOfMemory(expected);
    } catch (const std::bad_alloc&) {
        CheckOutOfMemory(expected);
    } catch (const EInOutError& error) {
        CheckFileError(expected, error);
    } catch (const Exception& error) {
        CheckRefusal(expected, error);
    }
    return 0;
}
