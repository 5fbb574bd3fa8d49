// A gathered picture (gathered_picture.h) written as a sprite file of
// reduced colours: mapped by our own integer code (pixel_mapping.h), so
// that every build writes the same bytes from the same colours, or as the
// library mapped it (library_remap.h). An undithered picture is not
// gathered but read twice (streamed_reduction.h).
#pragma once

#include "conversion/core/colour_table.h"
#include "conversion/reduce/gathered_picture.h"
#include "conversion/reduce/library_remap.h"
#include "conversion/reduce/pixel_mapping.h"
#include "conversion/reduce/reduced_palette.h"
#include "platform/byte_sink.h"

namespace vorlent {

// Writes the picture as a sprite file of `palette` to `output`, which is
// empty. Everything it needs is taken when it is made, so running out of
// memory costs no output.
class ReducedConversion {
public:
    ReducedConversion(const GatheredPicture& picture, const ReducedPalette& palette, bool dither);
    // The picture as the library mapped it (library_remap.h).
    ReducedConversion(const GatheredPicture& picture, const RemappedPicture& remapped);
    void WriteTo(ByteSink& output);

private:
    const GatheredPicture& picture_;
    const RemappedPicture* remapped_ = nullptr;
    ColourTable table_;
    PixelMapper mapper_;
    IndexStream stream_;
};

}  // namespace vorlent
