// Reads a PNG image (every bit depth and colour type, interlaced too) row by
// row with libspng. Besides libspng's own checks of the signature, the
// header, chunk lengths, checksums and order, the chunks are watched here as
// libspng reads them, for what it lets through: a second palette, a palette
// in a grey image, and a palette index beyond the palette are refused as
// damage. Samples of 16 bits keep their high byte.
//
// Memory follows the picture's width, never the compressed stream: rows are
// inflated one at a time, and image data beyond the picture's last row is
// skipped without being inflated. An interlaced image stores its rows in
// passes, so it needs the whole picture at once: it is capped.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>

#include "conversion/core/alpha_rule.h"
#include "conversion/core/image_errors.h"
#include "conversion/core/pixel_rows.h"
#include "platform/byte_source.h"

namespace vorlent {

constexpr std::size_t kPngSignatureSize = 8;
extern const std::uint8_t kPngSignature[kPngSignatureSize];

// The most pixels an interlaced image may have (4096 x 4096, say): it is
// decoded whole, four bytes a pixel, 64 MiB at most, which a 32-bit process
// can still find.
constexpr std::uint64_t kMaxInterlacedPixels = std::uint64_t{1} << 24;

// Reads the image from the start of `source`, up to its IEND chunk, and
// hands out its rows from the top one. A cut-off image raises code 100, a
// damaged one EUnreadableImage, a width or height outside 1 to 65535
// ERangeError, and an interlaced one with more than kMaxInterlacedPixels
// pixels EUnreadableImage (kInterlacedTooLarge), before its data is read.
// Data after IEND is not read. Pixels with alpha (RGBA, grey with alpha, a
// palette with tRNS) are decided by `alpha`. `source` must outlive the rows.
std::unique_ptr<PixelRows> OpenPng(ByteSource& source, const AlphaRule& alpha);

}  // namespace vorlent
