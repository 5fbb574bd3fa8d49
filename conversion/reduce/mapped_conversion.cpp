/*
 * Maps a picture's rows to palette indices one stream's worth at a time, so memory holds a batch
 * of rows and not the picture. The constructor sizes the stream in whole rows; WriteTo places it
 * at a batch's first pixel, fills it through the mapper and hands it to WriteFrameFile, then moves
 * to the next batch. Nothing here rewinds the source.
 */
#include "conversion/reduce/mapped_conversion.h"

#include <algorithm>
#include <cstddef>
#include <limits>

#include "conversion/core/frame_file.h"
#include "conversion/core/pure_green.h"

namespace vorlent {

// Pixel numbers stay below 65535 x 65535 < 2^32.
static_assert(std::numeric_limits<std::size_t>::max() >= std::uint64_t{65535} * 65535,
              "a pixel's number fits a size_t");

MappedConversion::MappedConversion(PixelRows& rows, const ReducedPalette& palette)
    : rows_(rows),
      table_(ColourTable::WithPositions(palette.Colours())),
      mapper_(palette, rows.Frame().width, false),
      // At most 256 KiB plus a row, as in the exact conversion.
      stream_(CreateIndexStream(std::int64_t(RowsPerWrite(rows.Frame()) * rows.Frame().width))) {}

std::uint64_t MappedConversion::WriteTo(ByteSink& output) {
    const FrameSize frame = rows_.Frame();
    const std::size_t width = frame.width;
    std::uint64_t green = 0;
    const std::size_t rowsPerStream = stream_.Capacity() / width;
    for (std::size_t firstRow = 0; firstRow < frame.height;) {
        const std::size_t streamRows = std::min(rowsPerStream, frame.height - firstRow);
        stream_.Place(firstRow * width, streamRows * width);
        // One call may yield fewer rows than asked, so the batch is filled in turns: with 40
        // wanted and a block of 16, the next call asks for 24.
        for (std::size_t filled = 0; filled < streamRows;) {
            const RowBlock block = rows_.NextRows(streamRows - filled);
            for (std::size_t r = 0; r < block.rows; ++r) {
                const std::uint8_t* triples = block.triples + r * block.stride;
                mapper_.MapRow(triples, stream_.Data() + (filled + r) * width);
                green += CountPureGreen(triples, width);
            }
            filled += block.rows;
        }
        WriteFrameFile(output, frame, table_, stream_);
        firstRow += streamRows;
    }
    return green;
}

}  // namespace vorlent
