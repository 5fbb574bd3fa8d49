// Opens arbitrary bytes as the command-line converter opens a source, in
// memory, and takes every row: a 24-bit bitmap, a bitmap of another depth,
// a PNG image or a TGA image. The rows must come within the frame's limits and in the
// count asked for, every pixel must find its value in the colour table,
// and every failure must be one of the conversion's own.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <new>

#include "conversion/core/colour_table.h"
#include "conversion/readers/reader_choice.h"
#include "fuzz/bitmap_expectation.h"
#include "platform/exceptions.h"
#include "platform/memory_source.h"

namespace {

using namespace vorlent;
using namespace vorlent::fuzz;

// Every value of the row must name a table position holding its pixel's
// colour, or none once the table is full.
void CheckRow(const ColourTable& table, const IndexStream& stream, const std::uint8_t* triples, std::size_t width) {
    for (std::size_t i = 0; i < width; ++i) {
        const std::uint8_t value = stream[i];
        if (value == 0) {
            if (!table.IsFull()) Broken("a pixel got no value while the table had room");
            continue;
        }
        const PixelTriple& colour = table.Positions()[value - 1u];
        const std::uint8_t* triple = triples + 3 * i;
        if (colour.blue != triple[0] || colour.green != triple[1] || colour.red != triple[2]) {
            Broken("a pixel's value names another colour");
        }
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    MemorySource source(data, size);
    try {
        const std::unique_ptr<PixelRows> rows = OpenImage(source);
        const FrameSize frame = rows->Frame();
        if (frame.width == 0 || frame.height == 0) Broken("an image without pixels");
        ColourTable table = CreateColourTable();
        IndexStream stream = CreateIndexStream(frame.width);
        for (std::size_t done = 0; done < frame.height;) {
            const std::size_t most = frame.height - done;
            const RowBlock block = rows->NextRows(most);
            if (block.rows == 0 || block.rows > most) Broken("a block of another number of rows than asked for");
            if (block.stride < std::size_t{frame.width} * 3) Broken("rows closer than a row's pixels");
            for (std::size_t r = 0; r < block.rows; ++r, ++done) {
                const std::uint8_t* triples = block.triples + r * block.stride;
                stream.Place(done * frame.width, frame.width);
                AddPixels(table, stream, done * frame.width, triples, frame.width);
                CheckRow(table, stream, triples, frame.width);
            }
        }
        if (rows->PartlyTransparentPixels() > std::uint64_t{frame.width} * frame.height) {
            Broken("more partly transparent pixels than pixels");
        }
    } catch (const std::bad_alloc&) {
    } catch (const Exception&) {
    }
    return 0;
}
