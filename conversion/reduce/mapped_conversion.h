// The second read of a picture reduced in two reads (streamed_reduction.h):
// each block of rows, as the source hands it out, mapped to the nearest
// places of the chosen colours (pixel_mapping.h, undithered) and written to
// its place in the sprite file, so that only a block of the picture is
// ever held.
#pragma once

#include <cstdint>

#include "conversion/core/colour_table.h"
#include "conversion/core/pixel_rows.h"
#include "conversion/reduce/pixel_mapping.h"
#include "conversion/reduce/reduced_palette.h"
#include "platform/byte_sink.h"

namespace vorlent {

class MappedConversion {
public:
    // Takes the memory the conversion needs, so that running out of it
    // costs no output. `rows` and `palette` must outlive the conversion;
    // the picture has pixels (one without always fits the table).
    MappedConversion(PixelRows& rows, const ReducedPalette& palette);

    // Reads every row and writes the whole sprite file to `output`, which
    // is empty. Returns how many of the pixels were pure green.
    std::uint64_t WriteTo(ByteSink& output);

private:
    PixelRows& rows_;
    ColourTable table_;
    PixelMapper mapper_;
    IndexStream stream_;
};

}  // namespace vorlent
