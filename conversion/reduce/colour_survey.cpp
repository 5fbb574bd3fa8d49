#include "conversion/reduce/colour_survey.h"

#include <algorithm>
#include <cstdint>

#include "conversion/core/colour_table.h"
#include "conversion/reduce/rows_histogram.h"

namespace vorlent {

ColourSurvey SurveyColours(PixelRows& rows, const ReductionOptions& options) {
    const FrameSize frame = rows.Frame();
    const std::size_t width = frame.width;
    ColourTable table = CreateColourTable();
    if (width == 0 || frame.height == 0) return ColourSurvey{table.SearchBound() - 1 <= options.colours, std::nullopt};
    // The table only answers whether the colours fit, so the places it
    // gives each row are let go as the next is added.
    IndexStream scratch = CreateIndexStream(std::int64_t(width));
    bool fits = true;
    RowsHistogram histogram(options, width);
    const std::size_t perBlock = RowsPerBlock(width * 3);
    for (std::size_t row = 0; row < frame.height;) {
        const RowBlock block = rows.NextRows(std::min(perBlock, frame.height - row));
        for (std::size_t r = 0; r < block.rows; ++r) {
            const std::uint8_t* triples = block.triples + r * block.stride;
            if (fits) {
                scratch.Place(0, width);
                AddPixels(table, scratch, 0, triples, width);
                // Places 2 to SearchBound() hold the colours added.
                fits = !table.IsFull() && table.SearchBound() - 1 <= options.colours;
            }
            histogram.AddRow(triples);
        }
        row += block.rows;
    }
    if (fits) return ColourSurvey{true, std::nullopt};
    return ColourSurvey{false, histogram.Choose()};
}

}  // namespace vorlent
