// Tells the sources of the command-line converter apart by their first
// bytes and opens each as rows of pixels: the 24-bit bitmap exactly as the
// window reads it, bitmaps of other depths, PNG and JPEG images, and TGA
// images, which have no signature and are told by a header that holds up;
// and, for a source of several frames, a GIF's frames or any of those
// pictures as one.
#pragma once

#include <memory>

#include "conversion/core/alpha_rule.h"
#include "conversion/core/frame_sequence.h"
#include "conversion/core/image_errors.h"
#include "conversion/core/pixel_rows.h"
#include "platform/byte_source.h"

namespace vorlent {

// Opens the image at the start of `source`. A bitmap whose header says
// uncompressed 24 bits, and one too short to say anything (or to be
// anything), goes the window's way and fails there exactly as it does in
// the window; other bitmaps, PNG and JPEG images (FF D8 FF) get their own
// readers, and so does a file whose first 18 bytes are a TGA header the TGA
// reader takes (TgaHeaderFault, tga_reader.h) once no signature matched;
// anything else raises EUnreadableImage. A GIF is refused here like any
// other format it does not name (kUnknownFormat): one picture of one frame is
// what the converter of single pictures makes, and a GIF is read as frames
// through OpenFrames only. Pixels with alpha are decided by `alpha`
// (alpha_rule.h). `source` must outlive the rows.
std::unique_ptr<PixelRows> OpenImage(ByteSource& source, const AlphaRule& alpha = AlphaRule{});

// Opens the picture at the start of `source` as frames: a GIF (GIF87a or
// GIF89a) as each of its images (gif_reader.h), anything else as OpenImage
// opens it, a sequence of that one frame, with OpenImage's failures. A
// GIF's pixels are transparent or opaque, which every rule of `alpha`
// keeps as they are; the other pictures' are decided by it. `source` must
// outlive the sequence.
std::unique_ptr<FrameSequence> OpenFrames(ByteSource& source, const AlphaRule& alpha = AlphaRule{});

}  // namespace vorlent
