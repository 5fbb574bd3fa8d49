#include "conversion/bitmap_reader.h"

#include <algorithm>
#include <stdexcept>
#include <vector>

#include "conversion/little_endian.h"
#include "platform/exceptions.h"

namespace vorlent {

namespace {

constexpr std::size_t kReadBlockSize = 256 * 1024;

}  // namespace

BitmapLayout ParseBitmapHeader(const std::uint8_t (&header)[kBitmapHeaderSize]) {
    const std::uint8_t* h = header;
    // 2: file size, 6: reserved, 26: planes, 34: image size, 38/42:
    // resolution, 46: colours used, 50: important colours are not used.
    const bool signatureIsBM = h[0] == 'B' && h[1] == 'M';
    const std::int32_t pixelOffset = GetSigned32(h + 10);
    const std::uint32_t infoHeaderSize = Get32(h + 14);
    const std::int64_t width = GetSigned32(h + 18);
    const std::int64_t height = GetSigned32(h + 22);
    const std::uint32_t bitsPerPixel = Get16(h + 28);
    const std::uint32_t compression = Get32(h + 30);

    if (!signatureIsBM) throw EInvalidBitmap();
    if (infoHeaderSize < 40) throw EInvalidBitmap();
    if (bitsPerPixel != 24) throw EInvalidBitmap();
    if (compression != 0) throw EInvalidBitmap();
    // 64-bit arithmetic: the absolute value of -2^31 does not fit in 32.
    const std::int64_t absoluteHeight = height < 0 ? -height : height;
    if (width < 1 || width > kMaxBitmapSide) throw ERangeError();
    if (absoluteHeight < 1 || absoluteHeight > kMaxBitmapSide) throw ERangeError();

    BitmapLayout layout;
    layout.pixelOffset = pixelOffset;
    layout.frame.width = static_cast<std::uint16_t>(width);
    layout.frame.height = static_cast<std::uint16_t>(absoluteHeight);
    layout.frame.rowsBottomUp = height > 0;
    return layout;
}

BitmapLayout ReadBitmapHeader(ByteSource& source) {
    std::uint8_t header[kBitmapHeaderSize];
    source.ReadExact(header, sizeof header);
    BitmapLayout layout = ParseBitmapHeader(header);
    source.Seek(layout.pixelOffset);
    return layout;
}

void ReadPixels(ByteSource& source, const BitmapLayout& layout, ColourTable& table, IndexStream& stream,
                const std::function<void(IndexStream&)>& takeRows) {
    const std::size_t width = layout.frame.width;
    const std::size_t stride = layout.RowBytes() + layout.RowPadding();  // at most 196608
    const std::size_t height = layout.frame.height;
    const std::size_t rowsPerBlock = stride >= kReadBlockSize ? 1 : kReadBlockSize / stride;
    const std::size_t rowsPerStream = stream.Capacity() / width;
    if (rowsPerStream == 0) throw std::length_error("index stream shorter than a row");
    // No larger than the image: a small one need not pay for clearing a
    // block it never fills.
    std::vector<std::uint8_t> block(std::min(rowsPerBlock, height) * stride);

    // Pixel numbers stay below 65535 x 65535 < 2^32, so they fit a 32-bit size_t.
    stream.Place(0, std::min(rowsPerStream, height) * width);
    for (std::size_t firstRow = 0; firstRow < height; firstRow += rowsPerBlock) {
        const std::size_t rows = std::min(rowsPerBlock, height - firstRow);
        const bool holdsLastRow = firstRow + rows == height;
        // The last row's padding need not be in the file.
        source.ReadExact(block.data(), rows * stride - (holdsLastRow ? layout.RowPadding() : 0));
        for (std::size_t r = 0; r < rows; ++r) {
            const std::size_t row = firstRow + r;
            AddPixels(table, stream, row * width, block.data() + r * stride, width);
            if ((row + 1) * width < stream.FirstPixel() + stream.Size()) continue;
            takeRows(stream);
            if (row + 1 < height) stream.Place((row + 1) * width, std::min(rowsPerStream, height - row - 1) * width);
        }
    }
}

}  // namespace vorlent
