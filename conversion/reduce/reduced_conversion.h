// A gathered picture (gathered_picture.h) written as a sprite file of
// reduced colours, as the library mapped and dithered it (library_remap.h).
// An undithered picture is not gathered but read twice
// (streamed_reduction.h).
#pragma once

#include "conversion/core/colour_table.h"
#include "conversion/reduce/gathered_picture.h"
#include "conversion/reduce/library_remap.h"
#include "platform/byte_sink.h"

namespace vorlent {

// Writes the picture as a sprite file of the remapped palette to
// `output`, which is empty. Everything it needs is taken when it is made, so running out of
// memory costs no output.
class ReducedConversion {
public:
    ReducedConversion(const GatheredPicture& picture, const RemappedPicture& remapped);
    void WriteTo(ByteSink& output);

private:
    const GatheredPicture& picture_;
    const RemappedPicture& remapped_;
    ColourTable table_;
    IndexStream stream_;
};

}  // namespace vorlent
