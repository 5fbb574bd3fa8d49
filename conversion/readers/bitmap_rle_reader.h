// The pixel rows of a run-length coded bitmap (8 bits a pixel, BI_RLE8, or
// 4 bits, BI_RLE4), decoded one row at a time as the conversion asks for
// them, so memory follows the width, not the picture.
//
// The coded data is a sequence of pairs. A first byte n > 0 is a run of n
// pixels of the second byte's index (RLE4: its two nibbles in turn). A first
// byte 0 is an escape: 0 ends the line, 1 ends the bitmap, 2 is a delta
// (two more bytes: pixels to the right, rows onward), and 3 to 255 that
// many indices as they stand, padded to a whole 16-bit word.
//
// Pixels the data skips (by a delta or an early end of a line or of the
// bitmap) take palette index 0, as ImageMagick gives them. Refused as a
// damaged bitmap, each with its cause: a run or delta beyond the row or
// the picture, an index beyond the palette, data that ends before its end
// of bitmap, and a top-down bitmap (the coding has no top-down form).
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "conversion/core/frame_size.h"
#include "conversion/core/pixel_rows.h"
#include "platform/byte_source.h"

namespace vorlent {

// `source` stands at the coded data, `dataSize` bytes long (the header's
// image size), and must outlive the rows. `palette` holds blue, green, red
// and an unused byte per entry.
std::unique_ptr<PixelRows> OpenRunLengthRows(ByteSource& source, const FrameSize& frame, std::uint32_t bitsPerPixel,
                                             std::vector<std::uint8_t> palette, std::uint32_t dataSize);

}  // namespace vorlent
