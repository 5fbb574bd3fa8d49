// Reads Windows bitmaps: the header every bitmap starts with, read here
// for every depth, and the uncompressed 24-bit bitmap the window converts,
// streamed row block by row block. The bytes come from a file or from
// memory; either fails at the same points with the same codes.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "conversion/core/frame_size.h"
#include "conversion/core/image_errors.h"
#include "conversion/core/pixel_rows.h"
#include "platform/byte_source.h"

namespace vorlent {

constexpr std::size_t kBitmapHeaderSize = 54;  // file header 14 + information header 40
constexpr std::int64_t kMaxBitmapSide = 65535;

// The fields of the first 54 bytes, as they stand; nothing checked.
struct BitmapHeader {
    bool signatureIsBM = false;
    std::int32_t pixelOffset = 0;  // signed: a position with its top bit set is refused by Seek
    std::uint32_t infoHeaderSize = 0;
    std::int64_t width = 0;
    std::int64_t height = 0;  // negative: top-down
    std::uint32_t planes = 0;
    std::uint32_t bitsPerPixel = 0;
    std::uint32_t compression = 0;
    std::uint32_t imageSize = 0;  // of the pixel data; needed only when compressed
    std::uint32_t coloursUsed = 0;

    // What the window converts: an uncompressed 24-bit bitmap.
    bool IsStreamed() const { return bitsPerPixel == 24 && compression == 0; }
};

BitmapHeader ReadBitmapFields(const std::uint8_t (&header)[kBitmapHeaderSize]);

// Refuses a width or height outside 1 to 65535 (ERangeError) and gives the
// frame; a negative height is a top-down bitmap's.
FrameSize BitmapFrame(const BitmapHeader& header);

// A bitmap palette's entries (blue, green, red and an unused byte each) as
// three bytes each, as PixelRows::EntryColours gives them.
std::vector<std::uint8_t> PaletteColours(const std::vector<std::uint8_t>& palette);

// Refuses as a damaged bitmap a pixel among `count` entry numbers that
// names no entry of `palette` (four bytes an entry).
void CheckEntriesInPalette(const std::uint8_t* entries, std::size_t count, const std::vector<std::uint8_t>& palette);

struct BitmapLayout {
    std::int32_t pixelOffset = 0;
    FrameSize frame;  // width, absolute height, row order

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

// The pixel rows of a 24-bit bitmap whose header was read, handed out
// straight from the block read from the source (padding skipped; the last
// row's padding may be missing). A short row raises code 100.
class StreamedBitmapRows : public PixelRows {
public:
    // `source` stands at the pixel bytes and must outlive the rows.
    StreamedBitmapRows(ByteSource& source, const BitmapLayout& layout);
    FrameSize Frame() const override { return layout_.frame; }
    RowBlock NextRows(std::size_t most) override;

private:
    ByteSource& source_;
    BitmapLayout layout_;
    std::size_t stride_;
    std::size_t rowsPerBlock_;
    std::vector<std::uint8_t> block_;
    std::size_t rowsRead_ = 0;     // of the image, read into blocks so far
    std::size_t blockRows_ = 0;    // in the block last read
    std::size_t blockHanded_ = 0;  // of them, handed out
};

}  // namespace vorlent
