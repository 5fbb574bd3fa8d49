#include "conversion/reduce/reduced_conversion.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>

#include "conversion/core/frame_file.h"

namespace vorlent {

ReducedConversion::ReducedConversion(const GatheredPicture& picture, const ReducedPalette& palette, bool dither)
    : picture_(picture),
      table_(ColourTable::WithPositions(palette.Colours())),
      mapper_(palette, picture.Frame().width, dither),
      // At most 256 KiB plus a row, as in the exact conversion.
      stream_(CreateIndexStream(std::int64_t(RowsPerWrite(picture.Frame()) * picture.Frame().width))) {}

void ReducedConversion::WriteTo(ByteSink& output) {
    const FrameSize frame = picture_.Frame();
    const std::size_t width = frame.width;
    const std::size_t rowsPerStream = stream_.Capacity() / width;
    for (std::size_t firstRow = 0; firstRow < frame.height;) {
        const std::size_t rows = std::min(rowsPerStream, frame.height - firstRow);
        stream_.Place(firstRow * width, rows * width);
        for (std::size_t r = 0; r < rows; ++r) mapper_.MapRow(picture_.Row(firstRow + r), stream_.Data() + r * width);
        WriteFrameFile(output, frame, table_, stream_);
        firstRow += rows;
    }
}

}  // namespace vorlent
