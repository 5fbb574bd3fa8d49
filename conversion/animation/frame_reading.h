// One frame of an animation from its rows: every pixel's place, top row
// first, the frame held whole (a frame's places, one byte a pixel, are what
// the sprite file stores of it, and what tells whether it repeats an
// earlier frame).
#pragma once

#include <cstdint>

#include "conversion/animation/animation_file.h"
#include "conversion/core/colour_table.h"
#include "conversion/core/pixel_conversion.h"
#include "conversion/core/pixel_rows.h"
#include "conversion/reduce/pixel_mapping.h"
#include "conversion/reduce/reduced_palette.h"

namespace vorlent {

// Adds every pixel of `rows` to `table` in the rows' order, as the one
// loop does (pixel_conversion.h), and gives the frame's places: a colour
// that found no place shows place 0, pure green.
FramePlaces ReadExactFrame(PixelRows& rows, ColourTable& table, PixelCounts& counts);

// Maps every pixel of `rows` to its place in `palette` (PixelMapper), in the
// rows' order, so that the error diffusion runs as for a single picture.
FramePlaces MapReducedFrame(PixelRows& rows, const ReducedPalette& palette, bool dither, PixelCounts& counts);

}  // namespace vorlent
