#include "conversion/reduce/palette_choice.h"

#include "conversion/reduce/library_glue.h"

namespace vorlent {

ReducedPalette ChoosePalette(const GatheredPicture& picture, const ReductionOptions& options) {
    const LibraryAttr attr = CreateLibraryAttr();
    SetColoursToChoose(attr.get(), options, picture.GreenPixels() > 0);
    const LibraryImage image = CreateLibraryImage(attr.get(), picture);
    // Black is a fixed place of the table, so the library counts it as
    // chosen.
    CheckLibrary(liq_image_add_fixed_color(image.get(), liq_color{0, 0, 0, 255}));
    liq_result* quantized = nullptr;
    CheckLibrary(liq_image_quantize(image.get(), attr.get(), &quantized));
    const LibraryResult result(quantized);
    return PaletteFromLibrary(result.get(), options);
}

}  // namespace vorlent
