// Opens arbitrary bytes as the command-line converter opens a source, in
// memory, and takes every row: a 24-bit bitmap, a bitmap of another depth,
// a PNG image or a TGA image. The rows must come within the frame's limits and in the
// count asked for, every pixel must find its value in the colour table,
// and every failure must be one of the conversion's own. Each input is
// read twice: with the plain rule for alpha, and with a threshold and a
// matte taken from its last bytes, so that the rule's blends meet every
// reader; either way every pixel counted transparent is pure green. A
// paletted source is read a third and fourth time, once as palette entries
// and once as triples: every entry must lie within the palette and stand
// for the triple of the same pixel, and both reads must end alike.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <new>
#include <vector>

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

// The pixels as they come, three bytes each, up to where the source
// refuses: `asEntries` reads the palette's entries and looks their colours
// up here. Returns whether the source gave every row.
bool ReadPixels(const std::uint8_t* data, std::size_t size, bool asEntries, std::vector<std::uint8_t>& pixels) {
    MemorySource source(data, size);
    try {
        const std::unique_ptr<PixelRows> rows = OpenImage(source, AlphaRule{});
        const FrameSize frame = rows->Frame();
        const std::vector<std::uint8_t> colours = rows->EntryColours();
        if (colours.size() % 3 != 0 || colours.size() > 3 * 256) Broken("a palette of broken length");
        for (std::size_t done = 0; done < frame.height;) {
            const std::size_t most = frame.height - done;
            if (!asEntries) {
                const RowBlock block = rows->NextRows(most);
                for (std::size_t r = 0; r < block.rows; ++r) {
                    const std::uint8_t* row = block.triples + r * block.stride;
                    pixels.insert(pixels.end(), row, row + 3 * std::size_t{frame.width});
                }
                done += block.rows;
                continue;
            }
            const EntryBlock block = rows->NextEntryRows(most);
            if (block.rows == 0 || block.rows > most) Broken("a block of another number of rows than asked for");
            if (block.stride < frame.width) Broken("rows of entries closer than a row's pixels");
            for (std::size_t r = 0; r < block.rows; ++r) {
                for (std::size_t x = 0; x < frame.width; ++x) {
                    const std::size_t entry = block.entries[r * block.stride + x];
                    if (3 * entry >= colours.size()) Broken("an entry beyond the palette");
                    pixels.insert(pixels.end(), colours.begin() + 3 * entry, colours.begin() + 3 * entry + 3);
                }
            }
            done += block.rows;
        }
        return true;
    } catch (const Exception&) {
        return false;
    }
}

void CompareEntriesWithTriples(const std::uint8_t* data, std::size_t size) {
    try {
        MemorySource source(data, size);
        if (OpenImage(source, AlphaRule{})->EntryColours().empty()) return;
        std::vector<std::uint8_t> triples;
        std::vector<std::uint8_t> entries;
        const bool wholeByTriples = ReadPixels(data, size, false, triples);
        const bool wholeByEntries = ReadPixels(data, size, true, entries);
        if (wholeByTriples != wholeByEntries) Broken("one read refuses a source the other reads whole");
        const std::size_t common = std::min(triples.size(), entries.size());
        if (!std::equal(triples.begin(), triples.begin() + static_cast<std::ptrdiff_t>(common), entries.begin()))
            Broken("an entry stands for another colour than its pixel's triple");
    } catch (const std::bad_alloc&) {
    } catch (const Exception&) {
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    TakeEveryRow(data, size, AlphaRule{});
    TakeEveryRow(data, size, RuleFromTail(data, size));
    CompareEntriesWithTriples(data, size);
    return 0;
}
