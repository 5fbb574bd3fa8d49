/*
 * Writes an already mapped picture as a sprite file in batches of whole rows, copying each batch's
 * places into the index stream and passing that to WriteFrameFile. The gathered picture gives only
 * its frame size; the pixels come from the remapped places.
 */
#include "conversion/reduce/reduced_conversion.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>

#include "conversion/core/frame_file.h"

namespace vorlent {

// Both arguments are kept by reference and must outlive the conversion.
ReducedConversion::ReducedConversion(const GatheredPicture& picture, const RemappedPicture& remapped)
    : picture_(picture),
      remapped_(remapped),
      table_(ColourTable::WithPositions(remapped.palette.Colours())),
      // At most 256 KiB plus a row, as in the exact conversion.
      stream_(CreateIndexStream(std::int64_t(RowsPerWrite(picture.Frame()) * picture.Frame().width))) {}

void ReducedConversion::WriteTo(ByteSink& output) {
    const FrameSize frame = picture_.Frame();
    const std::size_t width = frame.width;
    const std::size_t rowsPerStream = stream_.Capacity() / width;
    for (std::size_t firstRow = 0; firstRow < frame.height;) {
        const std::size_t rows = std::min(rowsPerStream, frame.height - firstRow);
        stream_.Place(firstRow * width, rows * width);
        // A stream's slot holds place + 1.
        const std::uint8_t* places = remapped_.places.data() + firstRow * width;
        std::uint8_t* slots = stream_.Data();
        // Place 254, the last of a full palette of 255 colours, becomes 255, so the sum still fits
        // a byte.
        for (std::size_t i = 0; i < rows * width; ++i) slots[i] = static_cast<std::uint8_t>(places[i] + 1);
        WriteFrameFile(output, frame, table_, stream_);
        firstRow += rows;
    }
}

}  // namespace vorlent
