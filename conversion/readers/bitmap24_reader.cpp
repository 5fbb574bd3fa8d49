/*
 * Reads uncompressed 24-bit bitmaps in blocks of rows and holds checks for bitmap headers and
 * palettes. ReadBitmapFields only extracts fields, ParseBitmapHeader and BitmapFrame refuse what
 * is unsupported, and ReadBitmapHeader then moves the source to the pixels. From there
 * StreamedBitmapRows reads strictly forward, so nothing else may move the source between its
 * calls.
 */
#include "conversion/readers/bitmap24_reader.h"

#include <algorithm>

#include "conversion/core/image_errors.h"
#include "conversion/core/little_endian.h"
#include "platform/exceptions.h"

namespace vorlent {

BitmapHeader ReadBitmapFields(const std::uint8_t (&header)[kBitmapHeaderSize]) {
    const std::uint8_t* h = header;
    // 2: file size, 6: reserved, 38/42: resolution, 50: important colours
    // are not used.
    BitmapHeader fields;
    fields.signatureIsBM = h[0] == 'B' && h[1] == 'M';
    fields.pixelOffset = GetSigned32(h + 10);
    fields.infoHeaderSize = Get32(h + 14);
    fields.width = GetSigned32(h + 18);
    fields.height = GetSigned32(h + 22);
    fields.planes = Get16(h + 26);
    fields.bitsPerPixel = Get16(h + 28);
    fields.compression = Get32(h + 30);
    fields.imageSize = Get32(h + 34);
    fields.coloursUsed = Get32(h + 46);
    return fields;
}

FrameSize BitmapFrame(const BitmapHeader& header) {
    // 64-bit arithmetic: the absolute value of -2^31 does not fit in 32.
    const std::int64_t absoluteHeight = header.height < 0 ? -header.height : header.height;
    if (header.width < 1 || header.width > kMaxBitmapSide) throw ERangeError();
    if (absoluteHeight < 1 || absoluteHeight > kMaxBitmapSide) throw ERangeError();
    FrameSize frame;
    frame.width = static_cast<std::uint16_t>(header.width);
    frame.height = static_cast<std::uint16_t>(absoluteHeight);
    // The sign of the height gives only the row order: -600 becomes a height of 600 with
    // rowsBottomUp false.
    frame.rowsBottomUp = header.height > 0;
    return frame;
}

BitmapLayout ParseBitmapHeader(const std::uint8_t (&header)[kBitmapHeaderSize]) {
    const BitmapHeader fields = ReadBitmapFields(header);
    // The planes and colours-used fields are not looked at here.
    if (!fields.signatureIsBM) throw EInvalidBitmap();
    if (fields.infoHeaderSize < 40) throw EInvalidBitmap();
    if (fields.bitsPerPixel != 24) throw EInvalidBitmap();
    if (fields.compression != 0) throw EInvalidBitmap();
    BitmapLayout layout;
    layout.pixelOffset = fields.pixelOffset;
    layout.frame = BitmapFrame(fields);
    return layout;
}

BitmapLayout ReadBitmapHeader(ByteSource& source) {
    std::uint8_t header[kBitmapHeaderSize];
    source.ReadExact(header, sizeof header);
    BitmapLayout layout = ParseBitmapHeader(header);
    source.Seek(layout.pixelOffset);
    return layout;
}

// The stride, the rows per block and the block's size are each computed from the one before, so
// the class must declare these members in that order. The largest stride comes from 65535 pixels:
// 196605 bytes and 3 of padding.
StreamedBitmapRows::StreamedBitmapRows(ByteSource& source, const BitmapLayout& layout)
    : source_(source),
      layout_(layout),
      stride_(layout.RowBytes() + layout.RowPadding()),  // at most 196608
      rowsPerBlock_(RowsPerBlock(stride_)),
      // No larger than the image: a small one need not pay for clearing a
      // block it never fills.
      block_(std::min<std::size_t>(rowsPerBlock_, layout.frame.height) * stride_) {}

// Hands out rows from the current block and refills it only once all of them are handed out. With
// 10 rows in the block and `most` at 4, calls return 4, 4 and 2 rows, and the next one reads
// again. The returned block points into block_, so a refill overwrites rows handed out earlier.
RowBlock StreamedBitmapRows::NextRows(std::size_t most) {
    if (blockHanded_ == blockRows_) {
        const std::size_t height = layout_.frame.height;
        const std::size_t rows = std::min(rowsPerBlock_, height - rowsRead_);
        const bool holdsLastRow = rowsRead_ + rows == height;
        // The last row's padding need not be in the file.
        source_.ReadExact(block_.data(), rows * stride_ - (holdsLastRow ? layout_.RowPadding() : 0));
        rowsRead_ += rows;
        blockRows_ = rows;
        blockHanded_ = 0;
    }
    const std::size_t rows = std::min(most, blockRows_ - blockHanded_);
    const RowBlock handed{block_.data() + blockHanded_ * stride_, stride_, rows};
    blockHanded_ += rows;
    return handed;
}

std::vector<std::uint8_t> PaletteColours(const std::vector<std::uint8_t>& palette) {
    std::vector<std::uint8_t> colours;
    colours.reserve(palette.size() / 4 * 3);
    // Entries are four bytes, of which the first three are kept in their order: 8 bytes of palette
    // give 6. An incomplete entry at the end is ignored.
    for (std::size_t at = 0; at + 4 <= palette.size(); at += 4) {
        colours.insert(colours.end(), palette.begin() + at, palette.begin() + at + 3);
    }
    return colours;
}

void CheckEntriesInPalette(const std::uint8_t* entries, std::size_t count, const std::vector<std::uint8_t>& palette) {
    // The highest entry alone decides, found without a branch a pixel.
    std::uint8_t highest = 0;
    for (std::size_t i = 0; i < count; ++i) highest = std::max(highest, entries[i]);
    // A palette of 64 bytes has 16 entries, so 15 passes and 16 raises. An empty palette raises
    // even when there are no entries to check, since highest starts at 0.
    if (highest >= palette.size() / 4)
        RaiseDamaged(ImageProblem::kDamagedBitmap, "a pixel names a colour beyond the palette");
}

}  // namespace vorlent
