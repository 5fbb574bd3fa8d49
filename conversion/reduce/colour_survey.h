// The first read of a picture reduced in two reads (streamed_reduction.h):
// its rows taken one block at a time, to learn whether its colours fit the
// places asked for and, where they do not, to choose the colours it is
// mapped to. Nothing of the picture is kept but its colours' counts.
#pragma once

#include <optional>

#include "conversion/core/pixel_rows.h"
#include "conversion/reduce/reduced_palette.h"
#include "conversion/reduce/reduction_options.h"

namespace vorlent {

struct ColourSurvey {
    // Whether its colours besides pure green and black fit in
    // `options.colours` places of the table, as GatheredPicture::FitsIn
    // says: then it is converted exactly.
    bool fits = false;
    // The colours chosen for it where they do not (RowsHistogram).
    std::optional<ReducedPalette> palette;
};

// Reads every row of `rows`.
ColourSurvey SurveyColours(PixelRows& rows, const ReductionOptions& options);

}  // namespace vorlent
