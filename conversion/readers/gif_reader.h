// Reads a GIF (87a or 89a, animated or not) with giflib one record at a
// time and hands out each of its images as one frame: the whole logical
// screen as it shows once that image is drawn, top row first. The screen
// starts transparent, as browsers show it: the background colour is never
// painted. Each image goes over what the images before it left, as their
// graphic control blocks ask: disposal 0, 1 (and the undefined 4 to 7)
// leave the image; 2 makes its rectangle transparent again; 3 gives it
// back what it held before the image. The transparent index and every
// pixel no image has painted come out pure green, counted as transparent.
// A local colour table goes before the global one; an interlaced image's
// lines land in their rows; an image reaching beyond the screen is cut to
// it. Delays, loops and comments are skipped: a sprite has no timing.
//
// Refused as damaged (EUnreadableImage, kDamagedGif, with giflib's own text
// as the cause where giflib found the fault): a signature other than GIF87a
// or GIF89a, a screen of no width or height, a file without an image, one
// that ends before its trailer, a graphic control block of another length
// than 4, and a pixel whose index is beyond its colour table (or that has
// no table at all) unless it is the transparent index: a decoder can only
// guess such a colour, and the PNG reader refuses it alike.
//
// Memory follows one frame, never the file's length: the screen (four
// bytes a pixel), the last image's lines within the screen, and what the
// screen held under that image when its disposal is 3. The pixels handed
// out, every frame a whole screen, are held to the pixel budget
// (pixel_budget.h) against the bytes read so far, once each image's data
// has been read and before its screen is drawn or handed out: a few bytes of
// tiny images on a huge screen are refused (kTooManyPixels) before any of
// it is drawn.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>

#include "conversion/core/frame_sequence.h"
#include "conversion/core/image_errors.h"
#include "platform/byte_source.h"

namespace vorlent {

constexpr std::size_t kGifSignatureSize = 6;

// Whether the first six bytes are "GIF87a" or "GIF89a".
bool IsGifSignature(const std::uint8_t* first6);

// Reads the GIF's header at the start of `source` and hands out its
// frames one by one as NextFrame is called. The header's faults raise here,
// an image's from the NextFrame that reaches it. `source` must outlive the
// sequence.
std::unique_ptr<FrameSequence> OpenGif(ByteSource& source);

}  // namespace vorlent
