// The colours of a picture counted into libimagequant's histogram as its
// rows go by, a few rows at a time, so that choosing the colours of a
// picture of any size holds only a few of its rows: no image of the
// library ever spans the whole picture.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "conversion/reduce/histogram_colours.h"
#include "conversion/reduce/library_glue.h"
#include "conversion/reduce/reduced_palette.h"
#include "conversion/reduce/reduction_options.h"

namespace vorlent {

class RowsHistogram {
public:
    // For rows of `width` pixels (at least 1).
    RowsHistogram(const ReductionOptions& options, std::size_t width);

    // Counts the rows that follow as a picture of their own, `width`
    // pixels wide (at least 1): an animation's next frame.
    void NewPicture(std::size_t width);
    // Counts the next row: `width` triples (blue, green, red), pure green
    // for a transparent pixel.
    void AddRow(const std::uint8_t* triples);
    // The palette for every row added, as QuantizePicture chooses it for
    // a gathered picture (library_glue.h): place 0 pure green, place 1 black, then at most
    // `options.colours` colours, none of them pure green.
    ReducedPalette Choose();

private:
    // Hands the rows held to the library as one image of its own.
    void CountHeldRows();

    ReductionOptions options_;
    std::size_t width_ = 0;
    std::size_t rowsPerImage_ = 0;
    LibraryAttr attr_;
    LibraryHistogram histogram_;
    std::vector<liq_color> held_;
    std::size_t rowsHeld_ = 0;
    bool transparent_ = false;
    HistogramColours colours_;
};

}  // namespace vorlent
