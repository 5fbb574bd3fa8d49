// The undithered reduction of one picture in two reads of its source, so
// that memory follows the picture's width, not its area: the first read
// counts its colours (colour_survey.h), the second maps each block of rows
// as it comes and writes it (mapped_conversion.h). A picture whose colours
// fit is converted exactly from the second read, byte for byte as without
// reduction.
#pragma once

#include <functional>
#include <memory>

#include "conversion/core/pixel_conversion.h"
#include "conversion/core/pixel_rows.h"
#include "conversion/reduce/reduction_options.h"
#include "platform/byte_sink.h"

namespace vorlent {

// Opens the picture's rows again from the start: called once for each
// read. A source that cannot promise the same picture the second time
// raises instead.
using RowsOpener = std::function<std::unique_ptr<PixelRows>()>;

// Makes the output: calls `write` with the sink the sprite file goes to,
// and makes the file whole only once `write` is through.
using OutputWriter = std::function<void(const std::function<void(ByteSink&)>& write)>;

// Reads the picture twice through `open`, the first source let go before
// the second is opened, and writes it through `writeOutput` once the
// colours are chosen, so that a failure of the first read costs no output.
// The summary's reducedTo says whether it was reduced.
ConversionSummary ReduceInTwoReads(const RowsOpener& open, const ReductionOptions& options,
                                   const OutputWriter& writeOutput);

}  // namespace vorlent
