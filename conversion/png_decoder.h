// Reads a PNG image (every bit depth and colour type, interlaced too) whole
// into memory. The chunks are walked and checked here, the image data is
// decoded by stb_image; samples of 16 bits keep their high byte.
#pragma once

#include <cstddef>
#include <cstdint>

#include "conversion/decoded_image.h"
#include "platform/byte_source.h"

namespace vorlent {

constexpr std::size_t kPngSignatureSize = 8;
extern const std::uint8_t kPngSignature[kPngSignatureSize];

// Reads the image from the start of `source`, up to its IEND chunk. A cut-off
// image raises code 100, a damaged one EUnreadableImage, a width or height
// outside 1 to 65535 ERangeError, and one with more than kMaxDecodedPixels
// pixels EOutOfMemory, before its data is read.
DecodedImage DecodePng(ByteSource& source);

}  // namespace vorlent
