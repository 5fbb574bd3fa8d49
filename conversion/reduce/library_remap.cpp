#include "conversion/reduce/library_remap.h"

#include "conversion/core/pure_green.h"
#include "conversion/reduce/library_glue.h"

namespace vorlent {

RemappedPicture RemapWithLibrary(const GatheredPicture& picture, const ReductionOptions& options) {
    const QuantizedPicture quantized = QuantizePicture(picture, options);
    liq_result* const result = quantized.result.get();
    CheckLibrary(liq_set_dithering_level(result, 1.0f));
    const FrameSize frame = picture.Frame();
    // The gathered picture is below INT_MAX / 4 pixels: the count fits a
    // 32-bit size_t.
    const std::size_t pixels = std::size_t{frame.width} * frame.height;
    std::vector<std::uint8_t> entries(pixels);
    CheckLibrary(liq_write_remapped_image(result, quantized.image.get(), entries.data(), entries.size()));
    // The library may improve its colours while it remaps: the palette is
    // read after.
    std::vector<int> placeOfEntry;
    RemappedPicture remapped{PaletteFromLibrary(result, options, &placeOfEntry), {}};
    remapped.places = std::move(entries);
    std::uint8_t* place = remapped.places.data();
    for (std::size_t row = 0; row < frame.height; ++row) {
        const std::uint8_t* triple = picture.Row(row);
        for (std::size_t x = 0; x < frame.width; ++x, triple += 3, ++place) {
            if (IsPureGreen(triple)) {
                *place = 0;
                continue;
            }
            // An opaque pixel the library gave its transparent entry, or
            // one that no place took, takes the nearest place instead.
            const int chosen = *place < placeOfEntry.size() ? placeOfEntry[*place] : -1;
            *place = chosen > 0 ? static_cast<std::uint8_t>(chosen)
                                : remapped.palette.Nearest(triple[0], triple[1], triple[2]);
        }
    }
    return remapped;
}

}  // namespace vorlent
