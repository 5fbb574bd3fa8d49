// Opens arbitrary bytes as a GIF, in memory, and takes every row of every
// frame: each frame is the whole screen, the same size every time, blocks
// come in the count asked for, every pixel counted transparent is pure
// green, and the only refusal is the conversion's own EUnreadableImage
// (any other exception ends the run, as a crash does).
#include <cstddef>
#include <cstdint>
#include <memory>

#include "conversion/core/frame_sequence.h"
#include "conversion/core/image_errors.h"
#include "conversion/core/pure_green.h"
#include "conversion/readers/gif_reader.h"
#include "fuzz/bitmap_expectation.h"
#include "platform/memory_source.h"

namespace {

using namespace vorlent;
using namespace vorlent::fuzz;

// Takes the frame's rows; returns how many of its pixels are pure green.
std::uint64_t TakeFrame(PixelRows& rows) {
    const FrameSize frame = rows.Frame();
    std::uint64_t green = 0;
    for (std::size_t done = 0; done < frame.height;) {
        const std::size_t most = frame.height - done;
        const RowBlock block = rows.NextRows(most);
        if (block.rows == 0 || block.rows > most) Broken("a block of another number of rows than asked for");
        if (block.stride < std::size_t{frame.width} * 3) Broken("rows closer than a row's pixels");
        for (std::size_t r = 0; r < block.rows; ++r, ++done) {
            const std::uint8_t* triple = block.triples + r * block.stride;
            for (std::size_t x = 0; x < frame.width; ++x, triple += 3) green += IsPureGreen(triple) ? 1 : 0;
        }
    }
    return green;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    MemorySource source(data, size);
    try {
        const std::unique_ptr<FrameSequence> frames = OpenGif(source);
        FrameSize first;
        bool any = false;
        while (PixelRows* rows = frames->NextFrame()) {
            const FrameSize frame = rows->Frame();
            if (frame.width == 0 || frame.height == 0) Broken("a frame without pixels");
            if (frame.rowsBottomUp) Broken("a GIF's rows from the bottom");
            if (any && (frame.width != first.width || frame.height != first.height)) {
                Broken("frames of another size than the screen");
            }
            first = frame;
            any = true;
            const std::uint64_t green = TakeFrame(*rows);
            if (rows->TransparentPixels() > green) Broken("a transparent pixel that is not pure green");
        }
        if (!any) Broken("a GIF that ended without a frame or a refusal");
    } catch (const EUnreadableImage&) {
    }
    return 0;
}
