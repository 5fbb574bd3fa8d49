// Reads an uncompressed 24-bit Windows bitmap: its 54-byte header, then its
// pixel rows, fed in file order to the colour table. The bytes come from a
// file or from memory; either fails at the same points with the same codes.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>

#include "conversion/colour_table.h"
#include "conversion/frame_size.h"
#include "platform/byte_source.h"

namespace vorlent {

constexpr std::size_t kBitmapHeaderSize = 54;  // file header 14 + information header 40
constexpr std::int64_t kMaxBitmapSide = 65535;

struct BitmapLayout {
    std::int32_t pixelOffset = 0;  // signed: a position with its top bit set is refused by Seek
    FrameSize frame;               // width, absolute height, row order

    std::size_t PixelCount() const { return std::size_t{frame.width} * frame.height; }
    std::size_t RowBytes() const { return std::size_t{frame.width} * 3; }
    // Rows are padded to a multiple of 4 bytes.
    std::size_t RowPadding() const { return (4 - RowBytes() % 4) % 4; }
};

// Checks the header bytes. Raises EInvalidBitmap for anything but an
// uncompressed 24-bit bitmap and ERangeError for a width or height outside
// 1 to 65535.
BitmapLayout ParseBitmapHeader(const std::uint8_t (&header)[kBitmapHeaderSize]);

// Reads the header from the start of `source` (code 100 when it is short)
// and positions the source at the pixel bytes.
BitmapLayout ReadBitmapHeader(ByteSource& source);

// Reads every row (padding skipped, the last row's padding may be missing)
// and adds each pixel in file order. `stream` takes as many whole rows as its
// capacity allows (at least one): whenever it holds that many, and after the
// last row, it is handed to `takeRows` and then placed on the rows that
// follow. A short row raises code 100; the rows handed on before it stay
// handed on.
void ReadPixels(ByteSource& source, const BitmapLayout& layout, ColourTable& table, IndexStream& stream,
                const std::function<void(IndexStream&)>& takeRows);

}  // namespace vorlent
