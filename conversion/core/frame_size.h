// The geometry of the one frame, as the bitmap reader finds it and the
// frame-file writer lays it out.
#pragma once

#include <cstdint>

namespace vorlent {

struct FrameSize {
    std::uint16_t width = 0;
    std::uint16_t height = 0;
    // The stream holds the rows in file order; a bottom-up bitmap stores its
    // lowest row first, and the frame wants the top row first.
    bool rowsBottomUp = true;
};

}  // namespace vorlent
