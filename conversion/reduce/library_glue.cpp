#include "conversion/reduce/library_glue.h"

#include <algorithm>
#include <unordered_map>
#include <vector>

#include "conversion/core/image_errors.h"
#include "platform/exceptions.h"

namespace vorlent {

namespace {

void FillRow(liq_color rowOut[], int row, int width, void* user) {
    const auto* picture = static_cast<const GatheredPicture*>(user);
    const std::uint8_t* triple = picture->Row(static_cast<std::size_t>(row));
    for (int x = 0; x < width; ++x, triple += 3) {
        rowOut[x] = IsPureGreen(triple) ? liq_color{0, 0, 0, 0} : liq_color{triple[2], triple[1], triple[0], 255};
    }
}

// Pixels of one image of a histogram: few enough that the library's
// copies of it (its colours as floats, its maps of edges and noise, some
// 20 bytes a pixel) stay a few MiB, enough rows that those maps see a
// pixel's neighbours above and below it (the library draws none for an
// image of fewer than 4 rows).
constexpr std::size_t kPixelsPerHistogramImage = std::size_t{1} << 18;
constexpr std::size_t kFewestRowsPerHistogramImage = 4;

std::uint32_t Key(const PixelTriple& c) {
    return std::uint32_t{c.blue} | std::uint32_t{c.green} << 8 | std::uint32_t{c.red} << 16;
}

}  // namespace

void CheckLibrary(liq_error error) {
    if (error == LIQ_OK) return;
    if (error == LIQ_OUT_OF_MEMORY) throw EOutOfMemory();
    throw EColourReduction(ReductionProblem::kLibraryFailed, static_cast<int>(error));
}

LibraryAttr CreateLibraryAttr() {
    LibraryAttr attr(liq_attr_create());
    if (!attr) throw EOutOfMemory();
    return attr;
}

LibraryImage CreateLibraryImage(liq_attr* attr, const GatheredPicture& picture) {
    const FrameSize frame = picture.Frame();
    // libimagequant only reads the rows through the callback; the pointer
    // it keeps is not written through.
    LibraryImage image(
        liq_image_create_custom(attr, FillRow, const_cast<GatheredPicture*>(&picture), frame.width, frame.height, 0));
    // The size was checked when the picture was gathered; a refusal now
    // can only be for memory.
    if (!image) throw EOutOfMemory();
    return image;
}

std::size_t RowsPerHistogramImage(std::size_t width) {
    // A few hundred thousand pixels at most, far below what a 32-bit
    // size_t holds.
    return std::max(kFewestRowsPerHistogramImage, kPixelsPerHistogramImage / width);
}

void SetColoursToChoose(liq_attr* attr, const ReductionOptions& options, bool transparent) {
    CheckLibrary(liq_set_max_colors(attr, options.colours + 1 + (transparent ? 1 : 0)));
}

QuantizedPicture QuantizePicture(const GatheredPicture& picture, const ReductionOptions& options) {
    QuantizedPicture quantized{CreateLibraryAttr(), nullptr, nullptr};
    SetColoursToChoose(quantized.attr.get(), options, picture.GreenPixels() > 0);
    quantized.image = CreateLibraryImage(quantized.attr.get(), picture);
    // Black is a fixed place of the table, so the library counts it as
    // chosen.
    CheckLibrary(liq_image_add_fixed_color(quantized.image.get(), liq_color{0, 0, 0, 255}));
    liq_result* result = nullptr;
    CheckLibrary(liq_image_quantize(quantized.image.get(), quantized.attr.get(), &result));
    quantized.result.reset(result);
    return quantized;
}

ReducedPalette PaletteFromLibrary(liq_result* result, const ReductionOptions& options, std::vector<int>* placeOfEntry) {
    const liq_palette* chosen = liq_get_palette(result);
    if (!chosen) CheckLibrary(LIQ_OUT_OF_MEMORY);
    const PixelTriple black{0, 0, 0};
    std::vector<PixelTriple> colours = {kPureGreen, black};
    std::unordered_map<std::uint32_t, int> placeOf = {{Key(kPureGreen), 0}, {Key(black), 1}};
    if (placeOfEntry) placeOfEntry->assign(chosen->count, -1);
    for (unsigned i = 0; i < chosen->count; ++i) {
        const liq_color& c = chosen->entries[i];
        if (c.a < 255) continue;
        PixelTriple colour{c.b, c.g, c.r};
        // Pure green anywhere but place 0 would show transparent; the
        // nearest other green stands in for it.
        if (colour == kPureGreen) colour.green = 0xFE;
        auto known = placeOf.find(Key(colour));
        if (known == placeOf.end()) {
            if (colours.size() >= std::size_t(options.colours) + 2) continue;
            known = placeOf.emplace(Key(colour), static_cast<int>(colours.size())).first;
            colours.push_back(colour);
        }
        if (placeOfEntry) (*placeOfEntry)[i] = known->second;
    }
    return ReducedPalette(std::move(colours));
}

}  // namespace vorlent
