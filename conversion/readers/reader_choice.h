// Tells the sources of the command-line converter apart by their first
// bytes and opens each as rows of pixels: the 24-bit bitmap exactly as the
// window reads it, bitmaps of other depths, and PNG images.
#pragma once

#include <memory>

#include "conversion/core/image_errors.h"
#include "conversion/core/pixel_rows.h"
#include "platform/byte_source.h"

namespace vorlent {

// Opens the image at the start of `source`. A bitmap whose header says
// uncompressed 24 bits, and one too short to say anything (or to be
// anything), goes the window's way and fails there exactly as it does in
// the window; other bitmaps and PNG images get their own readers; anything
// else raises EUnreadableImage. `source` must outlive the rows.
std::unique_ptr<PixelRows> OpenImage(ByteSource& source);

}  // namespace vorlent
