// Pictures that hold several frames (an animated GIF), as one frame after
// the other, each in the shape every source has (pixel_rows.h).
#pragma once

#include "conversion/core/pixel_rows.h"

namespace vorlent {

class FrameSequence {
public:
    virtual ~FrameSequence() = default;

    // The next frame's rows, all of which the caller takes before asking
    // again; nullptr after the last frame. The rows stay valid until the
    // next call. A source that ends early or holds broken data raises here
    // or from the rows.
    virtual PixelRows* NextFrame() = 0;

protected:
    FrameSequence() = default;
    FrameSequence(const FrameSequence&) = default;
    FrameSequence& operator=(const FrameSequence&) = default;
};

}  // namespace vorlent
