/*
 * Turns a frame's rows into places in one of two ways: through a colour table that takes in the
 * colours met, or through a finished reduced palette. Both write each file row to its position
 * from the top and add to the caller's counts. The exact way shares its table between calls, so
 * the order of the frames decides which places colours get.
 */
#include "conversion/animation/frame_reading.h"

#include <algorithm>
#include <cstring>
#include <limits>

#include "conversion/core/pixel_conversion.h"
#include "platform/exceptions.h"

namespace vorlent {

namespace {

// Where file row `fileRow` goes in a frame stored top row first.
std::size_t FrameRow(const FrameSize& size, std::size_t fileRow) {
    // Stored bottom up with a height of 10, file row 0 goes to row 9 and file row 9 to row 0.
    return size.rowsBottomUp ? size.height - 1 - fileRow : fileRow;
}

// A frame of `size` with room for its places, one byte each: up to
// 65535 x 65535, which a 32-bit process cannot hold.
FramePlaces FrameOfSize(const FrameSize& size) {
    const std::uint64_t pixels = std::uint64_t{size.width} * size.height;
    // 65535 x 65535 is 4294836225, above the 2147483647 that a 32-bit size_t allows here; the
    // product is taken in 64 bits so that it is whole when compared.
    if (pixels > std::numeric_limits<std::size_t>::max() / 2) throw EOutOfMemory();
    FramePlaces frame;
    frame.width = size.width;
    frame.height = size.height;
    frame.places.resize(static_cast<std::size_t>(pixels));
    return frame;
}

}  // namespace

FramePlaces ReadExactFrame(PixelRows& rows, ColourTable& table, PixelCounts& counts) {
    const FrameSize size = rows.Frame();
    FramePlaces frame = FrameOfSize(size);
    // Past this line the width is not 0, which the divisions by it need.
    if (frame.places.empty()) return frame;
    const std::size_t width = size.width;
    IndexStream stream = CreateIndexStream(static_cast<std::int64_t>(RowsPerBlock(width) * width));
    const std::uint64_t green = FeedRows(rows, table, stream, [&](IndexStream& taken) {
        const std::size_t firstRow = taken.FirstPixel() / width;
        for (std::size_t r = 0; r < taken.Size() / width; ++r) {
            std::uint8_t* to = frame.places.data() + FrameRow(size, firstRow + r) * width;
            const std::uint8_t* slots = taken.Data() + r * width;
            // A slot holds place + 1, or 0 for a colour without a place.
            for (std::size_t x = 0; x < width; ++x) to[x] = slots[x] == 0 ? 0 : static_cast<std::uint8_t>(slots[x] - 1);
        }
    });
    CountPixels(counts, rows, green);
    return frame;
}

FramePlaces MapReducedFrame(PixelRows& rows, const ReducedPalette& palette, bool dither, PixelCounts& counts) {
    const FrameSize size = rows.Frame();
    FramePlaces frame = FrameOfSize(size);
    if (frame.places.empty()) return frame;
    const std::size_t width = size.width;
    PixelMapper mapper(palette, width, dither);
    std::uint64_t green = 0;
    for (std::size_t fileRow = 0; fileRow < size.height;) {
        const RowBlock block = rows.NextRows(size.height - fileRow);
        for (std::size_t r = 0; r < block.rows; ++r, ++fileRow) {
            const std::uint8_t* triples = block.triples + r * block.stride;
            std::uint8_t* to = frame.places.data() + FrameRow(size, fileRow) * width;
            mapper.MapRow(triples, to);
            // The mapper gives place + 1.
            for (std::size_t x = 0; x < width; ++x) {
                --to[x];
                // Judged by the picture's own colour, not by the place the mapper chose.
                green += static_cast<std::uint32_t>(IsPureGreen(triples + 3 * x));
            }
        }
    }
    CountPixels(counts, rows, green);
    return frame;
}

}  // namespace vorlent
