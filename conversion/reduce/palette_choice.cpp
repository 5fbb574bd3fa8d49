/*
 * Has the library quantize the gathered picture, then builds the palette from its result while
 * that is still held.
 */
#include "conversion/reduce/palette_choice.h"

#include "conversion/reduce/library_glue.h"

namespace vorlent {

ReducedPalette ChoosePalette(const GatheredPicture& picture, const ReductionOptions& options) {
    const QuantizedPicture quantized = QuantizePicture(picture, options);
    return PaletteFromLibrary(quantized.result.get(), options);
}

}  // namespace vorlent
