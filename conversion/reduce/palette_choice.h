// Chooses the colours of a reduced picture: our glue to libimagequant, the
// one part of the reduction that is the library's work. Pure green and
// black keep places 0 and 1; the library picks the rest from the gathered
// picture, its transparent pixels left out of the choice.
#pragma once

#include "conversion/reduce/gathered_picture.h"
#include "conversion/reduce/reduced_palette.h"
#include "conversion/reduce/reduction_options.h"

namespace vorlent {

// Chooses the picture's colours with libimagequant: at most
// `options.colours` of them besides pure green and black. Refusals of the
// library raise EColourReduction (EOutOfMemory when it ran out of memory).
ReducedPalette ChoosePalette(const GatheredPicture& picture, const ReductionOptions& options);

}  // namespace vorlent
