// Opens arbitrary bytes as the command-line converter opens a source, in
// memory, and takes every row: a 24-bit bitmap, a bitmap of another depth,
// a PNG image or a TGA image. The rows must come within the frame's limits and in the
// count asked for, every pixel must find its value in the colour table,
// and every failure must be one of the conversion's own. Each input is
// read twice: with the plain rule for alpha, and with a threshold and a
// matte taken from its last bytes, so that the rule's blends meet every
// reader; either way every pixel counted transparent is pure green.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <new>

#include "conversion/core/colour_table.h"
#include "conversion/core/pure_green.h"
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

// The rule of a run that decides alpha otherwise: from the input's last
// bytes, which the readers mostly take as pixels, so that the same file
// meets many rules.
AlphaRule RuleFromTail(const std::uint8_t* data, std::size_t size) {
    AlphaRule rule;
    if (size < 4) return rule;
    const std::uint8_t* tail = data + size - 4;
    rule.threshold = static_cast<std::uint8_t>(tail[0] == 0 ? 1 : tail[0]);
    rule.blend = (tail[1] & 1) != 0;
    rule.matteRed = tail[1];
    rule.matteGreen = tail[2];
    rule.matteBlue = tail[3];
    return rule;
}

void TakeEveryRow(const std::uint8_t* data, std::size_t size, const AlphaRule& alpha) {
    MemorySource source(data, size);
    try {
        const std::unique_ptr<PixelRows> rows = OpenImage(source, alpha);
        const FrameSize frame = rows->Frame();
        if (frame.width == 0 || frame.height == 0) Broken("an image without pixels");
        ColourTable table = CreateColourTable();
        IndexStream stream = CreateIndexStream(frame.width);
        std::uint64_t green = 0;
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
                for (std::size_t x = 0; x < frame.width; ++x) green += IsPureGreen(triples + 3 * x) ? 1 : 0;
            }
        }
        const std::uint64_t pixels = std::uint64_t{frame.width} * frame.height;
        if (rows->PartlyTransparentPixels() > pixels) Broken("more partly transparent pixels than pixels");
        if (rows->TransparentPixels() > green) Broken("a pixel counted transparent that is not pure green");
    } catch (const std::bad_alloc&) {
    } catch (const Exception&) {
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    TakeEveryRow(data, size, AlphaRule{});
    TakeEveryRow(data, size, RuleFromTail(data, size));
    return 0;
}
