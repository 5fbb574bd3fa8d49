// Reads a bitmap of 1, 4, 8, 16 or 32 bits per pixel, for the command-line
// converter, a block of rows at a time; the 24-bit bitmap keeps the window's
// own reader (bitmap24_reader.h), and run-length coded 8- and 4-bit bitmaps
// are decoded by bitmap_rle_reader.h.
//
// Accepted: the information headers of 40, 52, 56, 108 (V4) and 124 (V5)
// bytes; 1, 4 and 8 bits with a palette (BI_RGB; 8 bits also BI_RLE8 and 4
// bits BI_RLE4); 16 and 32 bits as BI_RGB
// (16: 5-5-5, 32: blue, green, red, an unused byte) or with bit masks
// (BI_BITFIELDS, BI_ALPHABITFIELDS). A mask is one run of bits inside the
// pixel, no two overlap, and at least one colour mask is not empty (masks
// that are all zero describe no colour at all: refused as damaged); a run
// longer than 8 bits keeps its top 8, a shorter one is stretched to 0..255.
// The alpha mask comes from BI_ALPHABITFIELDS or from a header of 56 bytes
// or more; a 40-byte BI_RGB bitmap has no alpha, whatever its fourth byte
// holds.
#pragma once

#include <memory>

#include "conversion/core/alpha_rule.h"
#include "conversion/core/image_errors.h"
#include "conversion/core/pixel_rows.h"
#include "conversion/readers/bitmap24_reader.h"
#include "platform/byte_source.h"

namespace vorlent {

// Reads what follows the 54 bytes of `header` (the rest of the information
// header, masks, palette) from `source`, which stands right after them, and
// positions it at the pixels. A bitmap of a kind named above gives its
// rows; others raise EUnreadableImage, a width or height outside 1 to 65535
// ERangeError, a cut-off file code 100 (the last row's padding may be
// missing, as in the 24-bit reader). Pixels with alpha (16 and 32 bits with
// an alpha mask) are decided by `alpha`. Its memory does not grow with the
// image. `source` must outlive the rows.
std::unique_ptr<PixelRows> OpenDepthBitmap(ByteSource& source, const BitmapHeader& header, const AlphaRule& alpha);

}  // namespace vorlent
