// Reads a JPEG image (baseline, extended or progressive, Huffman or
// arithmetic coded, with or without restart markers; grey, YCbCr, RGB, CMYK
// or YCCK) with libjpeg-turbo, a block of rows at a time, top row first.
// Its pixels are the ones Pillow shows for the same file with the same
// library: the library's default decoding (the accurate integer inverse DCT
// and smooth upsampling of the colour components), converted to RGB by the
// library; a CMYK or YCCK image is taken, as Pillow takes it, as Adobe
// stores it (inverted), and each pixel made RGB as Pillow makes it.
//
// Nothing is guessed: an error of the library, and every warning it gives
// for data it had to skip or make up (corrupt entropy data, bytes that do
// not belong before a marker), refuses the image as damaged
// (EUnreadableImage, kDamagedJpeg, the library's own words as the cause),
// since a sprite made from it would carry the damage silently. A file that
// ends before the image's end marker is cut off (code 100), never padded
// with grey.
//
// Memory: a sequential image is decoded a block of rows at a time; a
// progressive one, or one whose components come in separate scans, keeps
// its coefficients for the whole image (2 bytes per sample), which the
// library may hold up to kJpegDecoderMemory; beyond it the image is refused
// as too large for memory. The pixels the header promises are held to the
// pixel budget (pixel_budget.h) against the file's length before anything
// is decoded, and an image of more than kMostJpegScans scans is refused, so
// a small file can make neither endless pixels nor endless passes.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>

#include "conversion/core/image_errors.h"
#include "conversion/core/pixel_rows.h"
#include "platform/byte_source.h"

namespace vorlent {

constexpr std::size_t kJpegSignatureSize = 3;

// What the library may allocate for one image: a progressive photograph of
// over 170 million pixels with the colour components halved both ways (3
// bytes of coefficients a pixel) fits. Below 2^31, so the library's long
// holds it on every system.
constexpr std::uint64_t kJpegDecoderMemory = std::uint64_t{1} << 29;

// The most scans an image may have: far more than any encoder writes (a
// progressive image has about 10), as libjpeg-turbo's own TurboJPEG limits
// them, since every scan of a progressive image goes over all of it.
constexpr int kMostJpegScans = 500;

// Whether the first three bytes are a JPEG's start-of-image marker and the
// start of the marker after it: FF D8 FF.
bool IsJpegSignature(const std::uint8_t* first3);

// Reads the image's header at the start of `source` (its markers up to the
// first scan) and hands out its rows from the top one. The header's faults
// raise here; a width or height of 0 or more than the library's 65500 raises
// ERangeError, more pixels than the file's length allows kTooManyPixels.
// `source` must outlive the rows.
std::unique_ptr<PixelRows> OpenJpeg(ByteSource& source);

}  // namespace vorlent
