// Opens arbitrary bytes as a TGA image, in memory, and takes every row: the
// frame is the header's width, height and row order, blocks come in the
// count asked for, a picture without alpha counts no transparent pixel,
// the only refusal is the conversion's own EUnreadableImage, a header
// refused is one TgaHeaderFault names, and the reader choice gives the TGA
// reader every file whose header it takes (any other exception ends the
// run, as a crash does).
#include <cstddef>
#include <cstdint>
#include <memory>

#include "conversion/core/image_errors.h"
#include "conversion/core/little_endian.h"
#include "conversion/readers/reader_choice.h"
#include "conversion/readers/tga_reader.h"
#include "fuzz/bitmap_expectation.h"
#include "platform/memory_source.h"

namespace {

using namespace vorlent;
using namespace vorlent::fuzz;

void TakeRows(PixelRows& rows) {
    const FrameSize frame = rows.Frame();
    for (std::size_t done = 0; done < frame.height;) {
        const std::size_t most = frame.height - done;
        const RowBlock block = rows.NextRows(most);
        if (block.rows == 0 || block.rows > most) Broken("a block of another number of rows than asked for");
        if (block.stride < std::size_t{frame.width} * 3) Broken("rows closer than a row's pixels");
        done += block.rows;
    }
}

// Whether the header's pixels (or map entries) carry no alpha at all: 24
// bits, 8-bit grey, 15 bits, 16 without an alpha bit.
bool WithoutAlpha(const std::uint8_t* header) {
    const std::uint32_t kind = header[2] & 7;
    const std::uint32_t bits = kind == 1 ? header[7] : header[16];
    const bool alphaBit = (header[17] & 0x0F) == 1;
    if (kind == 3) return bits == 8;
    return bits == 24 || bits == 15 || (bits == 16 && !alphaBit);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const bool headerTaken = size >= kTgaHeaderSize && TgaHeaderFault(data).empty();
    MemorySource source(data, size);
    try {
        const std::unique_ptr<PixelRows> rows = OpenTga(source, AlphaRule{});
        if (!headerTaken) Broken("a header TgaHeaderFault refuses was read");
        const FrameSize frame = rows->Frame();
        if (frame.width != Get16(data + 12) || frame.height != Get16(data + 14))
            Broken("another size than the header's");
        if (frame.rowsBottomUp != ((data[17] & 0x20) == 0)) Broken("another row order than the header's");
        TakeRows(*rows);
        const std::uint64_t pixels = std::uint64_t{frame.width} * frame.height;
        if (rows->TransparentPixels() > pixels || rows->PartlyTransparentPixels() > pixels) {
            Broken("more transparent pixels than pixels");
        }
        if (WithoutAlpha(data) && rows->TransparentPixels() + rows->PartlyTransparentPixels() != 0) {
            Broken("alpha in a picture without it");
        }
    } catch (const EUnreadableImage& error) {
        if (!headerTaken && size >= kTgaHeaderSize && error.Cause() != TgaHeaderFault(data)) {
            Broken("a header refused for another cause than TgaHeaderFault's");
        }
    }
    // No signature of another format starts a TGA the reader takes.
    if (headerTaken) {
        MemorySource again(data, size);
        try {
            OpenImage(again);
        } catch (const EUnreadableImage& error) {
            if (error.Problem() == ImageProblem::kUnknownFormat) Broken("a TGA header the reader choice passed over");
        }
    }
    return 0;
}
