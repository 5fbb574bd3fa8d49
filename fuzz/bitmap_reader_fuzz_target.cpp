// Reads arbitrary bytes as a bitmap, in memory, the way a conversion reads
// its source: the header, then every pixel into the colour table and the
// index stream. Without a disk it runs many times faster than the whole
// conversion, and checks more: every pixel's value must name a table
// position that holds exactly that pixel's bytes, found at the place in the
// input where the rows and their padding put it.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <new>
#include <vector>

#include "conversion/core/colour_table.h"
#include "conversion/readers/bitmap24_reader.h"
#include "fuzz/bitmap_expectation.h"
#include "platform/exceptions.h"
#include "platform/memory_source.h"
#include "tests/support/read_pixels.h"

namespace {

using namespace vorlent;
using namespace vorlent::fuzz;

constexpr int kRowsPerBlock = 3;

std::uint32_t KeyOf(const std::uint8_t* bytes) {
    return std::uint32_t{bytes[0]} | std::uint32_t{bytes[1]} << 8 | std::uint32_t{bytes[2]} << 16;
}

std::uint32_t KeyOf(const PixelTriple& colour) {
    return std::uint32_t{colour.blue} | std::uint32_t{colour.green} << 8 | std::uint32_t{colour.red} << 16;
}

// Checks the rows of one block as the reader hands it on. A value of 0 is
// right only for a colour the full table does not hold (a table that is full
// now was full when the pixel came, since colours only ever join it).
void CheckValues(const std::uint8_t* data, const Expectation& expected, const ColourTable& table,
                 const IndexStream& stream) {
    if (stream.FirstPixel() % expected.width != 0 || stream.Size() % expected.width != 0) {
        Broken("a block of the index stream does not hold whole rows");
    }
    const std::uint64_t firstRow = stream.FirstPixel() / expected.width;
    const std::uint64_t rows = stream.Size() / expected.width;
    if (rows == 0 || firstRow + rows > expected.height) Broken("a block of the index stream lies outside the image");
    std::vector<std::uint32_t> held;  // sorted, made at the first pixel without a value
    std::size_t slot = 0;
    for (std::uint64_t row = firstRow; row < firstRow + rows; ++row) {
        for (std::uint64_t x = 0; x < expected.width; ++x, ++slot) {
            const std::uint8_t* pixel = data + expected.offset + row * expected.stride + 3 * x;
            const std::uint8_t value = stream[slot];
            if (value != 0) {
                if (KeyOf(table.Positions()[value - 1u]) != KeyOf(pixel))
                    Broken("a pixel's value names another colour");
                continue;
            }
            if (!table.IsFull()) Broken("a pixel got no value while the table had room");
            if (held.empty()) {
                for (int p = 0; p <= kLastStorablePosition; ++p) {
                    held.push_back(KeyOf(table.Positions()[static_cast<std::size_t>(p)]));
                }
                std::sort(held.begin(), held.end());
            }
            if (std::binary_search(held.begin(), held.end(), KeyOf(pixel))) {
                Broken("a pixel got no value although the table holds its colour");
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
        // A few rows a block, so that even a small image is handed on in
        // several blocks, and its last block may hold fewer.
        IndexStream stream = CreateIndexStream(std::int64_t{kRowsPerBlock} * layout.frame.width);
        std::uint64_t rowsHandedOn = 0;
        test::ReadPixels(source, layout, table, stream, [&](IndexStream& rows) {
            // A bitmap that must fail may still hand on the rows before its
            // failure; only one that converts has rows to check them by.
            if (expected.outcome != Outcome::kConverts) return;
            if (rows.FirstPixel() != rowsHandedOn * layout.frame.width) Broken("a block was handed on out of order");
            CheckValues(data, expected, table, rows);
            rowsHandedOn += rows.Size() / layout.frame.width;
        });
        if (expected.outcome != Outcome::kConverts) Broken("a bitmap that must fail was read");
        if (rowsHandedOn != expected.height) Broken("not every row was handed on");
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
