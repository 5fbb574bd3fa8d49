// Tells the sources of the command-line converter apart by their first
// bytes: the 24-bit bitmap that is streamed as the window streams it, and
// every other image, decoded whole into memory.
#pragma once

#include "conversion/decoded_image.h"
#include "platform/byte_source.h"

namespace vorlent {

// True for a source that the streaming 24-bit reader takes: a bitmap whose
// header says uncompressed 24 bits, and one too short to say anything (or
// to be anything), so that it fails there exactly as it does in the window.
// Reads from the current position; the caller positions the source again.
bool IsStreamedBitmap(ByteSource& source);

// Decodes a PNG image or a bitmap of any depth the converter reads, from the
// start of `source`. Anything else raises EUnreadableImage.
DecodedImage DecodeImage(ByteSource& source);

}  // namespace vorlent
