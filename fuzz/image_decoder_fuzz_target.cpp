// Reads arbitrary bytes as the command-line converter reads a source that is
// not a 24-bit bitmap, in memory: a PNG image or a bitmap of another depth,
// decoded whole, then every pixel into the colour table. A decoded image
// must hold exactly its pixels, within the limits, with transparent pixels
// already pure green; a 24-bit bitmap must never be decoded here, since it
// belongs to the streaming path; and every failure must be one of the
// conversion's own.
#include <cstddef>
#include <cstdint>
#include <new>

#include "conversion/colour_table.h"
#include "conversion/image_decoder.h"
#include "fuzz/bitmap_expectation.h"
#include "platform/exceptions.h"
#include "platform/memory_source.h"

namespace {

using namespace vorlent;
using namespace vorlent::fuzz;

void CheckImage(const DecodedImage& image) {
    const std::uint64_t pixels = std::uint64_t{image.frame.width} * image.frame.height;
    if (pixels == 0 || pixels > kMaxDecodedPixels) Broken("a decoded image has a size outside the limits");
    if (image.triples.size() != pixels * 3) Broken("a decoded image holds another number of pixels");
    if (image.partlyTransparentPixels > pixels) Broken("more partly transparent pixels than pixels");

    // Every pixel's value must name a table position holding its colour,
    // or none once the table is full.
    ColourTable table = CreateColourTable();
    IndexStream stream = CreateIndexStream(static_cast<std::int64_t>(pixels));
    AddPixels(table, stream, 0, image.triples.data(), static_cast<std::size_t>(pixels));
    for (std::size_t i = 0; i < pixels; ++i) {
        const std::uint8_t value = stream[i];
        if (value == 0) {
            if (!table.IsFull()) Broken("a pixel got no value while the table had room");
            continue;
        }
        const PixelTriple& colour = table.Positions()[value - 1u];
        const std::uint8_t* triple = image.triples.data() + 3 * i;
        if (colour.blue != triple[0] || colour.green != triple[1] || colour.red != triple[2]) {
            Broken("a pixel's value names another colour");
        }
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    MemorySource source(data, size);
    try {
        const bool streamed = IsStreamedBitmap(source);
        source.Seek(0);
        const DecodedImage image = DecodeImage(source);
        if (streamed) Broken("a bitmap for the streaming path was decoded whole");
        CheckImage(image);
    } catch (const std::bad_alloc&) {
    } catch (const Exception&) {
    }
    return 0;
}
