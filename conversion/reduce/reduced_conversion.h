// Fits a picture of more colours than the table's free places into them,
// in steps of a file each: the picture is gathered whole
// (gathered_picture.h); libimagequant chooses the colours
// (palette_choice.h), and our own integer code maps every pixel to one of
// them, optionally diffusing the error (pixel_mapping.h), so that every
// build writes the same bytes from the same colours; here the mapped
// picture is written as a sprite file. A picture whose colours already fit
// is converted exactly, byte for byte as without reduction (GatheredRows).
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
