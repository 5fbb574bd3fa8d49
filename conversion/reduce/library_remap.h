// The dithered reduction of one picture by libimagequant's own remapping:
// its error diffusion, which dithers where its map of edges and noise says
// it helps and leaves flat areas plain, in place of our own, which spreads
// error everywhere. The table's rules hold as for every reduction: place 0
// pure green, for the transparent pixels and no other; place 1 black; no
// other place pure green.
#pragma once

#include <cstdint>
#include <vector>

#include "conversion/reduce/gathered_picture.h"
#include "conversion/reduce/reduced_palette.h"
#include "conversion/reduce/reduction_options.h"

namespace vorlent {

struct RemappedPicture {
    ReducedPalette palette;
    // Each pixel's place, rows in the picture's file order.
    std::vector<std::uint8_t> places;
};

// Chooses the picture's colours with QuantizePicture and maps every pixel
// with the library's dithering. Holds one byte a pixel beside the picture.
RemappedPicture RemapWithLibrary(const GatheredPicture& picture, const ReductionOptions& options);

}  // namespace vorlent
